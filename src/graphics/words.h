// 16-bit words at a known-good offset of a byte view, in a byte order given as
// the archive's big-endian flag. The caller has checked the length; reading
// past the view anyway is a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/binio/load.h"

namespace vek_graphics {

inline std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset, bool big_endian) {
    return vek_binio::load_or_fail<std::uint16_t>(
        bytes, offset, big_endian ? vek_binio::Endian::Big : vek_binio::Endian::Little,
        "16-bit word read past its view");
}

} // namespace vek_graphics
