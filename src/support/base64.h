// Base64 with the standard alphabet and "=" padding. Decoding accepts only
// the canonical text, the one the encoder writes: no whitespace, the padding
// exactly as written, and zero unused bits in the last symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/result.h"

namespace vek::base64 {

class Error final : public vek::Error {
public:
    enum class Kind { InvalidSymbol, InvalidLength, InvalidLastSymbol, InvalidPadding };

    static Error invalid_symbol(std::uint8_t symbol, std::size_t offset) {
        return {Kind::InvalidSymbol, symbol, offset};
    }
    static Error invalid_length(std::size_t length) { return {Kind::InvalidLength, 0, length}; }
    static Error invalid_last_symbol(std::uint8_t symbol, std::size_t offset) {
        return {Kind::InvalidLastSymbol, symbol, offset};
    }
    static Error invalid_padding() { return {Kind::InvalidPadding, 0, 0}; }

    Kind kind() const { return kind_; }
    std::uint8_t symbol() const { return symbol_; }
    // The symbol's offset, or the length for InvalidLength.
    std::size_t offset() const { return offset_; }

    // "Invalid symbol {}, offset {}.", "Invalid input length: {}",
    // "Invalid last symbol {}, offset {}." or "Invalid padding".
    std::string message() const override;

private:
    Error(Kind kind, std::uint8_t symbol, std::size_t offset)
        : kind_(kind), symbol_(symbol), offset_(offset) {}

    Kind kind_;
    std::uint8_t symbol_;
    std::size_t offset_;
};

std::string encode(std::span<const std::uint8_t> bytes);

inline std::string encode(std::string_view bytes) {
    return encode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Decodes canonical text. The first fault is reported, checked in this order:
// a byte outside the alphabet or a "=" before the trailing padding is an
// invalid symbol; a data length of 1 mod 4 is an invalid length; padding other
// than the encoder's is invalid padding; unused bits set in the last data
// symbol make it an invalid last symbol.
vek::Result<std::vector<std::uint8_t>, Error> decode(std::string_view text);

} // namespace vek::base64
