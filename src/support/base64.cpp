/*
 * Encodes bytes as base64 text with the standard alphabet and "=" padding, and decodes only the
 * canonical form back. A reverse table built at compile time maps each byte to its 6-bit value, or
 * to a marker for bytes outside the alphabet. The decoder validates the whole input before
 * producing output and reports the first fault as an Error, whose message() formats it.
 */
#include "support/base64.h"

#include <array>
#include <fmt/format.h>

namespace vek::base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t not_a_symbol = 0xFF;

// Every byte outside the alphabet keeps the not_a_symbol marker, so 'A' maps to 0 and '/' to 63.
// '=' is not in the alphabet, so a "=" before the trailing run fails as an invalid symbol.
constexpr std::array<std::uint8_t, 256> symbol_values = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(not_a_symbol);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return t;
}();

} // namespace

std::string Error::message() const {
    switch (kind_) {
    case Kind::InvalidSymbol:
        return fmt::format("Invalid symbol {}, offset {}.", symbol_, offset_);
    case Kind::InvalidLength:
        return fmt::format("Invalid input length: {}", offset_);
    case Kind::InvalidLastSymbol:
        return fmt::format("Invalid last symbol {}, offset {}.", symbol_, offset_);
    case Kind::InvalidPadding:
        return "Invalid padding";
    }
    // Reached only when kind_ holds a value outside the enumerators, so every path still returns a
    // text.
    return "Invalid padding";
}

std::string encode(std::span<const std::uint8_t> bytes) {
    // Sized once and written through a pointer: a push_back per character
    // costs more than the encoding itself.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* dst = out.data();
    const std::uint8_t* src = bytes.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, dst += 4) {
        // Three bytes packed high byte first into 24 bits. Each 6-bit group below picks one
        // symbol, and v >> 18 needs no mask because v stays below 2^24.
        const std::uint32_t v = static_cast<std::uint32_t>(src[i]) << 16 |
                                static_cast<std::uint32_t>(src[i + 1]) << 8 | src[i + 2];
        dst[0] = alphabet[v >> 18];
        dst[1] = alphabet[(v >> 12) & 0x3F];
        dst[2] = alphabet[(v >> 6) & 0x3F];
        dst[3] = alphabet[v & 0x3F];
    }
    // Padding is already in place because out was filled with '='. One leftover byte writes two
    // symbols and "==", two write three symbols and "=". For example, 5 bytes give one full group,
    // then "xyz=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<std::uint32_t>(src[i]) << 16;
        if (rest == 2) v |= static_cast<std::uint32_t>(src[i + 1]) << 8;
        dst[0] = alphabet[v >> 18];
        dst[1] = alphabet[(v >> 12) & 0x3F];
        if (rest == 2) dst[2] = alphabet[(v >> 6) & 0x3F];
    }
    return out;
}

vek::Result<std::vector<std::uint8_t>, Error> decode(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    // The data symbols end where the trailing run of "=" begins.
    std::size_t data_len = text.size();
    // Any number of trailing '=' is stripped here; the check at the padding step rejects a wrong
    // count.
    while (data_len > 0 && p[data_len - 1] == '=')
        --data_len;
    for (std::size_t i = 0; i < data_len; ++i) {
        if (symbol_values[p[i]] == not_a_symbol) return unexpected(Error::invalid_symbol(p[i], i));
    }
    const std::size_t tail = data_len % 4;
    // One symbol carries only 6 bits, too few for a byte. For example, data_len 5 fails here.
    if (tail == 1) return unexpected(Error::invalid_length(data_len));
    const std::size_t padding = text.size() - data_len;
    // A tail of 2 needs "==", a tail of 3 needs "=", and a tail of 0 needs none. For example,
    // "QQ=" has padding 1 against 2 and fails.
    if (padding != (4 - tail) % 4) return unexpected(Error::invalid_padding());

    std::vector<std::uint8_t> out;
    out.reserve(data_len / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= data_len; i += 4) {
        const std::uint32_t v = static_cast<std::uint32_t>(symbol_values[p[i]]) << 18 |
                                static_cast<std::uint32_t>(symbol_values[p[i + 1]]) << 12 |
                                static_cast<std::uint32_t>(symbol_values[p[i + 2]]) << 6 |
                                symbol_values[p[i + 3]];
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    if (tail > 0) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < tail; ++k)
            v |= static_cast<std::uint32_t>(symbol_values[p[i + k]]) << (18 - 6 * k);
        // Two symbols carry one byte (4 bits spare), three carry two (2 bits spare).
        const std::uint32_t unused = tail == 2 ? (v & 0xFFFF) : (v & 0xFF);
        // For "QR==", 'Q' is 16 and 'R' is 17, so v = 0x411000. Then v & 0xFFFF = 0x1000 is
        // nonzero, and the fault is reported at offset 1.
        if (unused != 0) return unexpected(Error::invalid_last_symbol(p[data_len - 1], data_len - 1));
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (tail == 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

} // namespace vek::base64
