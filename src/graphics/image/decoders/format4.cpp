// Format-4 payloads (the FM-Towns family): raw 4-bit rows (y_mark -32) or the
// nibble run-length code. Each run-length command is an opcode nibble and a
// colour nibble K, some followed by a byte v (two nibbles) or a 16-bit v
// (four), the first nibble most significant:
//
//   0-7    fill o + 1 pixels with K         8 / 12   fill v + 1 pixels with K
//   9 / 13 literals (below)                 10       skip 11 pixels
//   11 / 15  copy v + 1 pixels from the row above, then one pixel K
//   14     an unknown opcode: the whole decode fails
//
// Literals: an odd v gives v + 1 literal nibbles, K unused; an even v gives
// one pixel K, then v literal nibbles.
#include "graphics/image/decoders.h"
#include "graphics/image/decoders/grid.h"

namespace vek_graphics::image::decoders {

namespace {

constexpr std::int8_t raw_mark = -32;
constexpr std::size_t raw_rows_at = 8;
constexpr std::size_t header_nibbles = 8;
constexpr std::size_t skip_count = 11;

// Each row's bytes: half the width rounded up, then to a multiple of 16.
std::size_t raw_row_bytes(std::size_t width) { return ((width + 1) / 2 + 15) / 16 * 16; }

ImageResult<Image> raw_rows(std::span<const std::uint8_t> payload, const ImageHeader& h) {
    if (payload.size() < raw_rows_at)
        return vek::unexpected(ImageError::truncated(raw_rows_at, payload.size()));
    const std::size_t row_bytes = raw_row_bytes(h.width);
    if (payload.size() != raw_rows_at + row_bytes * h.height)
        return vek::unexpected(
            ImageError::passthrough_size(PassthroughKind::FmTownsU4, h.width, h.height, payload.size()));
    Bytes pixels;
    pixels.reserve(h.pixel_count());
    for (std::size_t row = 0; row < h.height; ++row) {
        const std::uint8_t* src = payload.data() + raw_rows_at + row_bytes * row;
        // The low nibble first.
        for (std::size_t x = 0; x < h.width; ++x)
            pixels.push_back(static_cast<std::uint8_t>(x % 2 == 0 ? src[x / 2] & 0x0F : src[x / 2] >> 4));
    }
    return h.image(std::move(pixels));
}

// Places the literals of opcodes 9 and 13, each as soon as its nibble is
// read. False when the stream ends among them: decoding then ends, and the
// literals already read stay placed.
bool place_literals(NibbleReader& in, RunGrid& grid, std::uint32_t v, std::uint8_t colour) {
    std::size_t count = v;
    if (v % 2 == 1) {
        count = std::size_t{v} + 1;
    } else {
        grid.fill(1, colour);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto nibble = in.next();
        if (!nibble) return false;
        grid.fill(1, *nibble);
    }
    return true;
}

// The run-length code; a command that needs a nibble the stream lacks ends
// decoding there, keeping what the command placed before.
ImageResult<Image> run_length(std::span<const std::uint8_t> payload, const ImageHeader& h) {
    NibbleReader in(payload, header_nibbles);
    RunGrid grid(h.width, h.height);
    while (!grid.full() && in.has(2)) {
        const std::uint8_t opcode = *in.next();
        const std::uint8_t colour = *in.next();
        if (opcode <= 7) {
            grid.fill(opcode + 1u, colour);
            continue;
        }
        if (opcode == 10) {
            grid.skip(skip_count);
            continue;
        }
        if (opcode == 14) return vek::unexpected(ImageError::unknown_opcode(opcode));
        const std::size_t value_nibbles = opcode >= 12 ? 4 : 2;
        const auto v = in.number(value_nibbles);
        if (!v) break;
        if (opcode == 8 || opcode == 12) {
            grid.fill(std::size_t{*v} + 1, colour);
        } else if (opcode == 9 || opcode == 13) {
            if (!place_literals(in, grid, *v, colour)) break;
        } else {
            // 11 and 15.
            grid.copy_above(std::size_t{*v} + 1);
            grid.fill(1, colour);
        }
    }
    return h.image(std::move(grid).take_pixels());
}

} // namespace

ImageResult<Image> parse_format4(std::span<const std::uint8_t> payload, bool big_endian) {
    if (payload.size() < 4) return vek::unexpected(ImageError::truncated(4, payload.size()));
    const ImageHeader h = ImageHeader::read(payload, big_endian);
    if (h.y_mark == raw_mark) return raw_rows(payload, h);
    return run_length(payload, h);
}

} // namespace vek_graphics::image::decoders

namespace vek_graphics::image {

ImageResult<Image> Image::parse_fm_towns(std::span<const std::uint8_t> payload, bool big_endian) {
    return decoders::parse_format4(payload, big_endian);
}

} // namespace vek_graphics::image
