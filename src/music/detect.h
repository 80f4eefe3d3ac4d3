// Tells the music containers apart by their magic bytes alone.
#pragma once

#include <cstdint>
#include <span>

#include "music/error.h"
#include "music/format.h"

namespace vek_music {

// Input shorter than 8 bytes is TooShort; then "HMIMIDIP", "MThd" and "P41A"
// at offset 0 are tested in this order, and last "M.K." at offset 1080. A
// container that passes is not otherwise checked.
Result<Format> detect(std::span<const std::uint8_t> input);

} // namespace vek_music
