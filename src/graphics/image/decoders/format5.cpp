// Format-5 payloads: raw pixels (y_mark -32), the 8-bit LZ77 code (y_mark 31
// in a PC-family archive) and the 4-bit nibble code (everything else, and
// every overlay).
#include <cstring>

#include "graphics/image/decoders.h"
#include "graphics/words.h"

namespace vek_graphics::image::decoders {

namespace {

// The header's y_mark is a signed 6-bit value taken from bits 10-15 of the second word, so -32 is
// the lowest mark it can hold.
constexpr std::int8_t raw_mark = -32;
constexpr std::int8_t lz77_mark = 31;
// Raw pixels start after the two header words (bytes 0-3) and the bit-depth marker word at byte 4.
constexpr std::size_t raw_pixels_at = 10;
constexpr std::size_t lz77_stream_at = 8;
constexpr std::size_t colour_map_size = 16;

// Marker 4: two pixels per byte, the high nibble first, then the colour map.
ImageResult<Image> raw_4bit(std::span<const std::uint8_t> payload, const ImageHeader& h) {
    const std::size_t m = h.pixel_count();
    // Two pixels share a byte, rounding up: a 3 by 3 image has 9 pixels in 5 bytes, and the last
    // byte's low nibble is unused.
    const std::size_t packed = (m + 1) / 2;
    // The size must match exactly: for that 3 by 3 image, 10 + 5 + 16 = 31 bytes, and any other
    // length is refused.
    if (payload.size() != raw_pixels_at + packed + colour_map_size)
        return vek::unexpected(
            ImageError::passthrough_size(PassthroughKind::Bits4, h.width, h.height, payload.size()));
    Bytes pixels(m);
    const std::uint8_t* src = payload.data() + raw_pixels_at;
    for (std::size_t i = 0; i < m; ++i)
        pixels[i] = static_cast<std::uint8_t>(i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F);
    Image image = h.image(std::move(pixels));
    std::array<std::uint8_t, colour_map_size> map{};
    // The 16 colour-map bytes start right after the packed pixels, which the size check has
    // already confirmed are there.
    std::memcpy(map.data(), src + packed, colour_map_size);
    image.colour_map = map;
    return image;
}

// Marker 8: one byte per pixel.
ImageResult<Image> raw_8bit(std::span<const std::uint8_t> payload, const ImageHeader& h) {
    // The size must be exactly 10 + width × height, so the bytes copied below are the pixels and
    // nothing more.
    if (payload.size() != raw_pixels_at + h.pixel_count())
        return vek::unexpected(
            ImageError::passthrough_size(PassthroughKind::Bits8, h.width, h.height, payload.size()));
    // Every byte past offset 10 becomes a pixel; after the size check there are exactly
    // pixel_count of them.
    return h.image(Bytes(payload.begin() + raw_pixels_at, payload.end()));
}

ImageResult<Image> raw(std::span<const std::uint8_t> payload, bool big_endian, const ImageHeader& h) {
    // This check covers the marker word at bytes 4-5 before it is read; the exact sizes are then
    // checked by raw_4bit and raw_8bit.
    if (payload.size() < raw_pixels_at)
        return vek::unexpected(ImageError::truncated(raw_pixels_at, payload.size()));
    // The marker is read in the archive's byte order, and only 4 and 8 are accepted.
    const std::uint16_t marker = u16_at(payload, 4, big_endian);
    if (marker == 4) return raw_4bit(payload, h);
    if (marker == 8) return raw_8bit(payload, h);
    return vek::unexpected(ImageError::passthrough_bit_depth(marker));
}

ImageResult<Image> lz77(std::span<const std::uint8_t> payload, const ImageHeader& h) {
    // The compressed stream starts at byte 8, and the mode byte at 6 is read first, so at least 8
    // bytes are needed.
    if (payload.size() < lz77_stream_at)
        return vek::unexpected(ImageError::truncated(lz77_stream_at, payload.size()));
    const std::uint8_t mode = payload[6];
    if (mode != 2 && mode != 3) return vek::unexpected(ImageError::unsupported_mode(mode));
    // Mode 2 keeps the back-reference length in the low 4 bits of its first byte and mode 3 in the
    // low 5; the decode fails unless it produces exactly pixel_count bytes.
    auto pixels = decode_lz77(payload.subspan(lz77_stream_at), h.pixel_count(), mode == 2 ? 4 : 5);
    if (!pixels) return vek::unexpected(std::move(pixels).error());
    Image image = h.image(std::move(*pixels));
    // Kept as they stand, whatever the archive's byte order.
    image.header_8bit = std::array<std::uint8_t, 2>{payload[4], payload[5]};
    return image;
}

} // namespace

ImageResult<Image> parse_format5(std::span<const std::uint8_t> payload, bool big_endian, bool pc_family,
                                 bool colour_map_flag) {
    // Both 16-bit header words have to be present before ImageHeader::read takes bytes 0-3.
    if (payload.size() < 4) return vek::unexpected(ImageError::truncated(4, payload.size()));
    const ImageHeader h = ImageHeader::read(payload, big_endian);
    // The raw mark is checked first and in every family; the LZ77 mark counts only in a PC-family
    // archive, and any other mark falls through to the nibble code with no underlay.
    if (h.y_mark == raw_mark) return raw(payload, big_endian, h);
    if (h.y_mark == lz77_mark && pc_family) return lz77(payload, h);
    return decode_4bit_body(payload, h.width, h.height, h.x_mark, h.y_mark, colour_map_flag, nullptr);
}

ImageResult<Image> parse_format5_overlay(std::span<const std::uint8_t> payload, bool big_endian,
                                         bool colour_map_flag, const Image& underlay) {
    if (payload.size() < 4) return vek::unexpected(ImageError::truncated(4, payload.size()));
    const ImageHeader h = ImageHeader::read(payload, big_endian);
    // The sizes must match before decoding, because copy_underlay takes each pixel from the
    // underlay at the same row and column.
    if (h.width != underlay.width || h.height != underlay.height)
        return vek::unexpected(
            ImageError::overlay_size({h.width, h.height}, {underlay.width, underlay.height}));
    // Passing the underlay makes selector 5 copy from it, and only five header colours are read.
    return decode_4bit_body(payload, h.width, h.height, h.x_mark, h.y_mark, colour_map_flag, &underlay);
}

} // namespace vek_graphics::image::decoders

namespace vek_graphics::image {

// Goes straight to decoders::parse_format5 with the same arguments.
ImageResult<Image> Image::parse(std::span<const std::uint8_t> payload, bool big_endian, bool pc_family,
                                bool colour_map_flag) {
    return decoders::parse_format5(payload, big_endian, pc_family, colour_map_flag);
}

// Goes straight to decoders::parse_format5_overlay; the underlay's size must equal the overlay's.
ImageResult<Image> Image::parse_overlay(std::span<const std::uint8_t> payload, bool big_endian,
                                        bool colour_map_flag, const Image& underlay) {
    return decoders::parse_format5_overlay(payload, big_endian, colour_map_flag, underlay);
}

} // namespace vek_graphics::image
