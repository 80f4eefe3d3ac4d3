// Big-endian loads from a payload view at an offset the caller has already
// checked; an offset outside the view is a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/checked.h"

namespace vek_ftl::detail {

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t load_be16(Bytes bytes, std::size_t offset) {
    vek::ensure(vek::range_fits(offset, 2, bytes.size()), "FTL: 16-bit load outside its view");
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

inline std::uint32_t load_be32(Bytes bytes, std::size_t offset) {
    vek::ensure(vek::range_fits(offset, 4, bytes.size()), "FTL: 32-bit load outside its view");
    return static_cast<std::uint32_t>(bytes[offset]) << 24 |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | static_cast<std::uint32_t>(bytes[offset + 3]);
}

} // namespace vek_ftl::detail
