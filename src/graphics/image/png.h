// The PNG writer of the image component, for the other outputs of the
// graphics archive that are indexed pictures (the font sheet).
#pragma once

#include <cstdint>
#include <span>

#include "graphics/image/image.h"

namespace vek_graphics::image {

// An 8-bit indexed PNG file of width × height indices with `colours` (3 bytes
// per colour, at most 256) as PLTE and, when `alpha` is not empty, `alpha`
// (at most one byte per colour) as tRNS. The encoder's refusal is returned.
OutputResult<Bytes> encode_indexed_png(std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint8_t> pixels,
                                       std::span<const std::uint8_t> colours,
                                       std::span<const std::uint8_t> alpha);

} // namespace vek_graphics::image
