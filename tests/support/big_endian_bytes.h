// Appending and overwriting big-endian values in a byte list, for the
// fixture builders of the big-endian formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vek_fixtures {

inline void put_be16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Only the low 24 bits of v are written, most significant first: 0x123456 becomes 12 34 56.
inline void put_be24(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    put_be16(out, static_cast<std::uint16_t>(v));
}

inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_be16(out, static_cast<std::uint16_t>(v >> 16));
    put_be16(out, static_cast<std::uint16_t>(v));
}

// Uses at(), so overwriting past the end throws std::out_of_range instead of growing the list. The
// bytes must already be there, for example from an earlier put_be16 used as a placeholder.
inline void set_be16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out.at(at) = static_cast<std::uint8_t>(v >> 8);
    out.at(at + 1) = static_cast<std::uint8_t>(v);
}

inline void set_be32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    set_be16(out, at, static_cast<std::uint16_t>(v >> 16));
    set_be16(out, at + 2, static_cast<std::uint16_t>(v));
}

} // namespace vek_fixtures
