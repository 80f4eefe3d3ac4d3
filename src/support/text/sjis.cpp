#include "support/text/sjis.h"

#include <optional>

#include "support/text/sjis_table.h"
#include "support/text/utf8_lossy.h"

namespace vek::text {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The table entry of a lead and trail pair, or 0 when the trail byte is out
// of range or the pair maps to nothing.
char32_t double_byte(std::uint8_t lead, std::uint8_t trail) {
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0;
    const std::size_t lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
    const std::size_t trail_offset = trail < 0x7F ? 0x40 : 0x41;
    const std::size_t pointer = (lead - lead_offset) * 188 + trail - trail_offset;
    return detail::sjis_table.at(pointer);
}

std::string decode_shift_jis_body(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i++];
        if (b <= 0x80) {
            // ASCII, and 0x80 as U+0080.
            append_utf8(out, b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            append_utf8(out, 0xFF61 + (b - 0xA1u));
        } else if (is_lead(b)) {
            if (i >= bytes.size()) {
                append_utf8(out, replacement);
                break;
            }
            const std::uint8_t trail = bytes[i];
            const char32_t cp = double_byte(b, trail);
            if (cp != 0) {
                append_utf8(out, cp);
                ++i;
            } else {
                append_utf8(out, replacement);
                // An ASCII byte is read again on its own; any other trail byte
                // belongs to the malformed pair.
                if (trail >= 0x80) ++i;
            }
        } else {
            append_utf8(out, replacement);
        }
    }
    return out;
}

} // namespace

std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::optional<char32_t> lead_surrogate;
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        const char32_t unit = big_endian ? static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1])
                                         : static_cast<char32_t>(bytes[i + 1] << 8 | bytes[i]);
        if (lead_surrogate) {
            const char32_t lead = *lead_surrogate;
            lead_surrogate.reset();
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            append_utf8(out, replacement);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            lead_surrogate = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    // An unpaired lead surrogate and an odd last byte end the text as one error.
    if (lead_surrogate || i < bytes.size()) append_utf8(out, replacement);
    return out;
}

std::string decode_shift_jis(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return decode_utf8_lossy(bytes.subspan(3));
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return decode_utf16(bytes.subspan(2), false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return decode_utf16(bytes.subspan(2), true);
    return decode_shift_jis_body(bytes);
}

} // namespace vek::text
