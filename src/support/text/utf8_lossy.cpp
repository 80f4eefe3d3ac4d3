/*
 * Validates and decodes UTF-8 using a per-lead rule of continuation count and allowed range for
 * the first continuation byte. utf8_sequence_length accepts only a complete well-formed sequence,
 * and utf8_maximal_subpart answers how many bytes a malformed stretch spans. decode_utf8_lossy
 * uses the two together to replace each such stretch with one U+FFFD and resume after it.
 * append_utf8 encodes a scalar value, failing through ensure on a surrogate or on a value above
 * U+10FFFF.
 */
#include "support/text/utf8_lossy.h"

#include "support/internal_failure.h"

namespace vek::text {

namespace {

struct LeadInfo {
    std::size_t continuations; // 0 for a byte that starts no sequence
    std::uint8_t lo;           // allowed range of the first continuation byte
    std::uint8_t hi;
};

// The second byte's range narrows for the leads whose sequences would
// otherwise be overlong, surrogates or beyond U+10FFFF.
LeadInfo lead_info(std::uint8_t lead) noexcept {
    // Leads C0, C1 and F5 through FF fall through to the end and start no sequence.
    if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    return {0, 0, 0};
}

// How many bytes of the sequence starting at bytes[0] are well-formed so far.
std::size_t valid_prefix(std::span<const std::uint8_t> bytes, const LeadInfo& info) noexcept {
    // k counts the lead as accepted and grows with each continuation in range; it stops at the
    // first bad byte or at the end of input. Example: E0 9F 80 gives 1, since 9F is below E0's
    // lower bound A0.
    std::size_t k = 1;
    for (; k <= info.continuations && k < bytes.size(); ++k) {
        const std::uint8_t b = bytes[k];
        const std::uint8_t lo = k == 1 ? info.lo : 0x80;
        const std::uint8_t hi = k == 1 ? info.hi : 0xBF;
        if (b < lo || b > hi) break;
    }
    return k;
}

} // namespace

std::size_t utf8_sequence_length(std::span<const std::uint8_t> bytes) noexcept {
    if (bytes.empty()) return 0;
    // Handled here because lead_info gives zero continuations below 0x80.
    if (bytes[0] < 0x80) return 1;
    const LeadInfo info = lead_info(bytes[0]);
    if (info.continuations == 0) return 0;
    const std::size_t k = valid_prefix(bytes, info);
    // A shorter prefix, cut by a bad byte or by the end of input, is malformed.
    return k == info.continuations + 1 ? k : 0;
}

std::size_t utf8_maximal_subpart(std::span<const std::uint8_t> bytes) noexcept {
    if (bytes.empty()) return 0;
    const LeadInfo info = lead_info(bytes[0]);
    // A byte that cannot lead spans one byte; otherwise the prefix is at least 1, so the lossy
    // decoder always advances.
    if (info.continuations == 0) return 1;
    return valid_prefix(bytes, info);
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto rest = bytes.subspan(i);
        const std::size_t len = utf8_sequence_length(rest);
        if (len > 0) {
            out.append(reinterpret_cast<const char*>(rest.data()), len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD", 3);
            // Example: F0 9F 41 gives one U+FFFD for F0 9F, then 41 is read again as 'A'.
            i += utf8_maximal_subpart(rest);
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF cannot be encoded, so they are rejected before any byte
    // is written.
    ensure(cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF), "append_utf8: not a scalar value");
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Four bytes carry 3+6+6+6 = 21 bits, enough for U+10FFFF.
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace vek::text
