// Shift_JIS text decoding to UTF-8 with byte-order-mark sniffing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vek::text {

// Decodes `bytes` to UTF-8. A leading byte-order mark selects another
// decoding and is removed: EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE.
// Otherwise the bytes are Shift_JIS as browsers decode it (the WHATWG
// decoder) over the CP932 table, the user-defined area mapped to U+E000
// onward. Every malformed sequence becomes U+FFFD; an ASCII byte after a bad
// lead byte is kept.
std::string decode_shift_jis(std::span<const std::uint8_t> bytes);

// Decodes UTF-16 (without a mark) to UTF-8; an unpaired surrogate or an odd
// final byte becomes U+FFFD.
std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian);

} // namespace vek::text
