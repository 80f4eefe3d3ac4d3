/*
 * Provides big- and little-endian loads through vek_binio with a fixed failure text, a magic test,
 * and a range check that turns a failed range_fits into OutOfRange. The loads return no error
 * values, so callers must test ranges before calling them.
 */
#include "music/parse.h"

#include <algorithm>

#include "support/binio/load.h"
#include "support/checked.h"

namespace vek_music::parse {

namespace {

using vek_binio::Endian;

// The text a load fails with when a caller reads past a range it did not check.
constexpr const char* outside_text = "vek_music: read outside a checked range";

} // namespace

vek::Result<void, Error> check_range(std::size_t len, std::size_t offset, std::size_t count,
                                     const char* label) {
    if (!vek::range_fits(offset, count, len)) return vek::unexpected(Error::out_of_range(label, offset, len));
    return {};
}

std::uint16_t read_u16(Bytes bytes, std::size_t offset) {
    return vek_binio::load_or_fail<std::uint16_t>(bytes, offset, Endian::Big, outside_text);
}

std::uint32_t read_u32(Bytes bytes, std::size_t offset) {
    return vek_binio::load_or_fail<std::uint32_t>(bytes, offset, Endian::Big, outside_text);
}

std::uint32_t read_u32_le(Bytes bytes, std::size_t offset) {
    return vek_binio::load_or_fail<std::uint32_t>(bytes, offset, Endian::Little, outside_text);
}

bool has_magic(Bytes bytes, std::size_t offset, std::string_view magic) {
    // Testing the range first keeps std::equal from reading past the end.
    if (!vek::range_fits(offset, magic.size(), bytes.size())) return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

} // namespace vek_music::parse
