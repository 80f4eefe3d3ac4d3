// Eight bytes of JSON text at a time: the word tests the reader and the
// writer use to pass over plain text and indentation quickly.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vek::json::swar {

inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// For eight bytes read as one word: the high bit set in the byte of each byte
// below 0x20, quote, backslash or from 0x80 on (the bytes a string cannot
// simply pass over). No such byte is missed, but a borrow may also mark the
// bytes above the lowest marked one: on a little-endian machine those come
// later in memory, so the first mark in memory is exact; on a big-endian one
// it may come too early, and callers look at the byte it names again.
inline std::uint64_t care_marks(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t control = (w - 0x20 * ones) & ~w & highs;
    const std::uint64_t q = w ^ (0x22 * ones);
    const std::uint64_t quote = (q - ones) & ~q & highs;
    const std::uint64_t b = w ^ (0x5C * ones);
    const std::uint64_t backslash = (b - ones) & ~b & highs;
    return control | quote | backslash | (w & highs);
}

// The number of bytes before the first byte that `marks` (nonzero, one mark
// per byte as care_marks gives) marks, in memory order; see care_marks() for
// why it may be too small on a big-endian machine, never too large.
inline std::size_t bytes_before_mark(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
    }
}

// How many of the eight bytes at `p` are spaces before the first other byte.
inline std::size_t leading_spaces(const char* p) {
    const std::uint64_t other = load8(p) ^ 0x2020202020202020ULL;
    if (other == 0) return 8;
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(other)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(other)) / 8;
    }
}

// Whether the `n` bytes at `a` and at `b` are equal, a word at a time and
// without reading outside either.
inline bool equal(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (load8(a + i) != load8(b + i)) return false;
        }
        return load8(a + n - 8) == load8(b + n - 8);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// How many of the eight bytes of `w` (read on a little-endian machine) are
// ASCII digits before the first other byte (8 when all are).
inline std::size_t leading_digits(std::uint64_t w) {
    // A byte is a digit when its high nibble is 3 both as it is and with 6
    // added (which carries into the high nibble from ':' on). A carry out of
    // a byte from 0xFA on reaches only the bytes after it in memory, which
    // lie behind a non-digit on a little-endian machine.
    constexpr std::uint64_t highs = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr std::uint64_t threes = 0x3030303030303030ULL;
    const std::uint64_t other = ((w & highs) ^ threes) | (((w + 0x0606060606060606ULL) & highs) ^ threes);
    if (other == 0) return 8;
    return static_cast<std::size_t>(std::countr_zero(other)) / 8;
}

// The value of the first `k` bytes of `w` (1 to 8 ASCII digits, the first
// digit first in memory), on a little-endian machine.
inline std::uint64_t digits_value(std::uint64_t w, std::size_t k) {
    // Move the digits to the top so that the bytes below become leading zeros.
    std::uint64_t v = (w << (8 * (8 - k))) & 0x0F0F0F0F0F0F0F0FULL;
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return v;
}

} // namespace vek::json::swar
