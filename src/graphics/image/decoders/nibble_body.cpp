// The 4-bit nibble code of format 5. After the 8 header nibbles come the
// header colours c0 to c5 (c0 to c4 over an underlay), then commands: a
// command nibble whose low three bits select the run's source and whose bit 3
// makes the count long.
//
//   selector 0-5   header colour c0..c5 (5 over an underlay: copy the underlay)
//   selector 6     copy from the row above
//   selector 7     a colour nibble follows, before any count nibbles
//   long count     k < 15: k + 2; k = 15: a byte b, b < 255: b + 17;
//                  b = 255: a 16-bit count as it stands
//
// The code never fails on its content: the stream ending anywhere, even
// inside a command, ends decoding and leaves the remaining pixels 0.
#include <array>
#include <cstring>

#include "graphics/image/decoders.h"
#include "graphics/image/decoders/grid.h"

namespace vek_graphics::image::decoders {

namespace {

constexpr std::size_t colour_map_size = 16;
constexpr std::size_t header_nibbles = 8;
constexpr std::uint8_t copy_above_selector = 6;
constexpr std::uint8_t colour_follows_selector = 7;
constexpr std::uint8_t underlay_selector = 5;

// The run count of a command; nothing when the stream ends inside it.
std::optional<std::size_t> read_count(NibbleReader& in, bool long_count) {
    if (!long_count) return 1;
    const auto k = in.next();
    if (!k) return std::nullopt;
    if (*k < 15) return *k + 2u;
    const auto b = in.number(2);
    if (!b) return std::nullopt;
    if (*b < 255) return *b + 17u;
    const auto count = in.number(4);
    if (!count) return std::nullopt;
    return *count;
}

} // namespace

ImageResult<Image> decode_4bit_body(std::span<const std::uint8_t> payload, std::uint16_t width,
                                    std::uint16_t height, std::int8_t x_mark, std::int8_t y_mark,
                                    bool colour_map_flag, const Image* underlay) {
    std::optional<std::array<std::uint8_t, colour_map_size>> colour_map;
    std::span<const std::uint8_t> stream = payload;
    if (colour_map_flag) {
        if (payload.size() < 20) return vek::unexpected(ImageError::truncated(20, payload.size()));
        stream = payload.first(payload.size() - colour_map_size);
        std::array<std::uint8_t, colour_map_size> map{};
        std::memcpy(map.data(), payload.data() + stream.size(), colour_map_size);
        colour_map = map;
    } else if (payload.size() < 4) {
        return vek::unexpected(ImageError::truncated(4, payload.size()));
    }

    NibbleReader in(stream, header_nibbles);
    std::array<std::uint8_t, 6> colours{};
    const std::size_t n_colours = underlay != nullptr ? 5 : 6;
    for (std::size_t i = 0; i < n_colours && in.has(); ++i)
        colours[i] = *in.next();

    RunGrid grid(width, height);
    while (!grid.full() && in.has()) {
        const std::uint8_t command = *in.next();
        const auto selector = static_cast<std::uint8_t>(command & 7);
        std::uint8_t colour = 0;
        if (selector == colour_follows_selector) {
            const auto given = in.next();
            if (!given) break;
            colour = *given;
        } else if (selector < copy_above_selector) {
            colour = colours[selector];
        }
        const auto count = read_count(in, (command & 8) != 0);
        if (!count) break;
        if (selector == copy_above_selector) {
            grid.copy_above(*count);
        } else if (selector == underlay_selector && underlay != nullptr) {
            grid.copy_underlay(*count, *underlay);
        } else {
            grid.fill(*count, colour);
        }
    }

    Image image = ImageHeader{width, height, x_mark, y_mark}.image(std::move(grid).take_pixels());
    image.colour_map = colour_map;
    return image;
}

} // namespace vek_graphics::image::decoders
