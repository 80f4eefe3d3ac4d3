// Strict UTF-8 validation (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vek::utf8 {

bool is_valid(std::span<const std::uint8_t> bytes) noexcept;

inline bool is_valid(std::string_view text) noexcept {
    return is_valid(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace vek::utf8
