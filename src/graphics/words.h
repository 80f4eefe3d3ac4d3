// 16-bit words at a known-good offset of a byte view, in a byte order given as
// the archive's big-endian flag. The caller has checked the length; reading
// past the view anyway is a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_graphics {

inline std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset, bool big_endian) {
    vek::ensure(vek::range_fits(offset, 2, bytes.size()), "16-bit word read past its view");
    const unsigned first = bytes[offset];
    const unsigned second = bytes[offset + 1];
    return static_cast<std::uint16_t>(big_endian ? first << 8 | second : second << 8 | first);
}

} // namespace vek_graphics
