#include "support/utf8.h"

#include <cstring>

namespace vek::utf8 {

namespace {

// Length of the ASCII run at p (bytes below 0x80), 32 and then eight bytes
// at a time.
std::size_t ascii_prefix(const std::uint8_t* p, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, p + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) break;
    }
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

bool is_continuation(std::uint8_t b) noexcept { return (b & 0xC0) == 0x80; }

} // namespace

bool is_valid(std::span<const std::uint8_t> bytes) noexcept {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        i += ascii_prefix(p + i, n - i);
        if (i >= n) break;
        const std::uint8_t lead = p[i];
        std::size_t need;
        // The allowed range of the second byte narrows for the leads whose
        // sequences would otherwise be overlong, surrogates or above U+10FFFF.
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i - 1 < need) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k <= need; ++k) {
            if (!is_continuation(p[i + k])) return false;
        }
        i += need + 1;
    }
    return true;
}

} // namespace vek::utf8
