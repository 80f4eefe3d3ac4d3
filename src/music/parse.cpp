#include "music/parse.h"

#include <algorithm>

#include "support/checked.h"

namespace vek_music::parse {

namespace {

const std::uint8_t* checked_at(Bytes bytes, std::size_t offset, std::size_t width) {
    vek::ensure(vek::range_fits(offset, width, bytes.size()), "vek_music: read outside a checked range");
    return bytes.data() + offset;
}

} // namespace

vek::Result<void, Error> check_range(std::size_t len, std::size_t offset, std::size_t count,
                                     const char* label) {
    if (!vek::range_fits(offset, count, len)) return vek::unexpected(Error::out_of_range(label, offset, len));
    return {};
}

std::uint16_t read_u16(Bytes bytes, std::size_t offset) {
    const std::uint8_t* p = checked_at(bytes, offset, 2);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t read_u32(Bytes bytes, std::size_t offset) {
    const std::uint8_t* p = checked_at(bytes, offset, 4);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t read_u32_le(Bytes bytes, std::size_t offset) {
    const std::uint8_t* p = checked_at(bytes, offset, 4);
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

bool has_magic(Bytes bytes, std::size_t offset, std::string_view magic) {
    if (!vek::range_fits(offset, magic.size(), bytes.size())) return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

} // namespace vek_music::parse
