#include "graphics/image/decoders.h"
#include "graphics/words.h"

namespace vek_graphics::image::decoders {

namespace {

constexpr std::uint16_t size_mask = 0x3FF;

// Bits 10-15 as a signed 6-bit value: the word taken as signed, shifted right
// with the sign kept.
std::int8_t mark_of(std::uint16_t word) {
    return static_cast<std::int8_t>(static_cast<std::int16_t>(word) >> 10);
}

} // namespace

ImageHeader ImageHeader::read(std::span<const std::uint8_t> payload, bool big_endian) {
    const std::uint16_t word0 = u16_at(payload, 0, big_endian);
    const std::uint16_t word1 = u16_at(payload, 2, big_endian);
    return {static_cast<std::uint16_t>(word0 & size_mask), static_cast<std::uint16_t>(word1 & size_mask),
            mark_of(word0), mark_of(word1)};
}

Image ImageHeader::image(Bytes pixels) const {
    Image out;
    out.pixels = std::move(pixels);
    out.width = width;
    out.height = height;
    out.x_mark = x_mark;
    out.y_mark = y_mark;
    return out;
}

} // namespace vek_graphics::image::decoders
