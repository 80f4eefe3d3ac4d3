// Where and how a sprite is drawn: its transparent colour index and the
// offset at which it is placed. Offsets come from the inline entry
// (cls1, cls2, 12, cls4), x in the high byte and y in the low byte, from the
// two header bytes of an 8-bit LZ77 image, or from the image's own marks.
#pragma once

#include <cstdint>

namespace vek_graphics::transparency {

struct SpriteOffset {
    std::int8_t x = 0;
    std::int8_t y = 0;
    bool operator==(const SpriteOffset&) const = default;
};

} // namespace vek_graphics::transparency

namespace vek_graphics {
using transparency::SpriteOffset;
} // namespace vek_graphics
