// 16-bit words at a known-good offset of a byte view, in a byte order given as
// the archive's big-endian flag. The caller has checked the length; reading
// past the view anyway is a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/binio/reader.h"
#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_graphics {

inline std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset, bool big_endian) {
    vek::ensure(vek::range_fits(offset, 2, bytes.size()), "16-bit word read past its view");
    return vek_binio::load_integer<std::uint16_t>(
        bytes.data() + offset, big_endian ? vek_binio::Endian::Big : vek_binio::Endian::Little);
}

} // namespace vek_graphics
