// Big-endian loads from a payload view at an offset the caller has already
// checked; an offset outside the view is a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/binio/load.h"

namespace vek_ftl::detail {

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t load_be16(Bytes bytes, std::size_t offset) {
    return vek_binio::load_or_fail<std::uint16_t>(bytes, offset, vek_binio::Endian::Big,
                                                  "FTL: 16-bit load outside its view");
}

inline std::uint32_t load_be32(Bytes bytes, std::size_t offset) {
    return vek_binio::load_or_fail<std::uint32_t>(bytes, offset, vek_binio::Endian::Big,
                                                  "FTL: 32-bit load outside its view");
}

} // namespace vek_ftl::detail
