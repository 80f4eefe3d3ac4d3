// Lossy UTF-8 decoding: every maximal subpart of an ill-formed sequence
// becomes one U+FFFD (the replacement practice of Unicode and WHATWG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vek::text {

// The length of the well-formed UTF-8 sequence at the start of `bytes`
// (1 to 4), or 0 when it does not start with one.
std::size_t utf8_sequence_length(std::span<const std::uint8_t> bytes) noexcept;

// The length of the ill-formed prefix of `bytes` that one U+FFFD replaces:
// the lead byte and the continuation bytes that still fit it (at least 1).
// Only meaningful where utf8_sequence_length() answered 0.
std::size_t utf8_maximal_subpart(std::span<const std::uint8_t> bytes) noexcept;

// Decodes `bytes` as UTF-8, replacing each maximal subpart of an ill-formed
// sequence by U+FFFD. The result is valid UTF-8.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of the scalar value `cp` (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

} // namespace vek::text
