#include "support/text/quote.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "support/text/utf8_lossy.h"

namespace vek::text {

namespace {

// Code points written as \u{...} besides the control characters: invisible
// format characters and fillers, separators (every space but the plain one),
// private use, and the common blocks of combining marks, which would otherwise
// attach to the character before them. Sorted by their first code point.
constexpr std::array<std::pair<char32_t, char32_t>, 37> escaped_ranges = {{
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},
    {0x0600, 0x0605},   {0x0610, 0x061A},    {0x061C, 0x061C},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
    {0x1680, 0x1680},   {0x180E, 0x180E},    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x206F},    {0x20D0, 0x20FF},   {0x3000, 0x3000},   {0x3164, 0x3164},
    {0xE000, 0xF8FF},   {0xFE00, 0xFE0F},    {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},  {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0x10FFFF},
}};

// The C0 controls and DEL through the C1 controls are tested first, then the table is scanned
// linearly. Example: U+200B falls in 0x2000..0x200F and is escaped, while U+00E9 falls in no range
// and is kept.
bool escaped_code_point(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
    for (const auto& [low, high] : escaped_ranges) {
        if (c >= low && c <= high) return true;
    }
    return false;
}

// The scalar value of the well-formed sequence `seq` (1 to 4 bytes).
char32_t decode(std::string_view seq) {
    const auto lead = static_cast<unsigned char>(seq[0]);
    if (seq.size() == 1) return lead;
    // The lead keeps 5, 4 or 3 payload bits by sequence length, and each continuation adds 6.
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = seq.size() == 2 ? (lead & 0x1Fu) : seq.size() == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
    for (std::size_t k = 1; k < seq.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(seq[k]) & 0x3Fu);
    return c;
}

void append_escaped(std::string& out, char32_t c, std::string_view seq) {
    switch (c) {
    case U'"':
        out += "\\\"";
        return;
    case U'`':
        out += "\\`";
        return;
    case U'\\':
        out += "\\\\";
        return;
    case U'\t':
        out += "\\t";
        return;
    case U'\r':
        out += "\\r";
        return;
    case U'\n':
        out += "\\n";
        return;
    case U'\0':
        out += "\\0";
        return;
    default:
        break;
    }
    if (escaped_code_point(c)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
        out.append(seq);
    }
}

} // namespace

std::string escape_input(std::string_view value) {
    std::string out;
    // Reserves for the shown part plus two bytes; escapes can still grow the output past this.
    out.reserve(std::min(value.size(), quote_limit) + 2);
    std::size_t i = 0;
    while (i < value.size()) {
        const auto rest =
            std::span(reinterpret_cast<const std::uint8_t*>(value.data()) + i, value.size() - i);
        const std::size_t len = utf8_sequence_length(rest);
        // A malformed byte advances by one, so decoding resumes at the very next byte.
        const std::size_t step = len == 0 ? 1 : len;
        // The cut is measured in input bytes and falls before a whole sequence: with 255 bytes
        // taken and a 2-byte sequence next, 257 > 256 ends the loop.
        if (i + step > quote_limit) break;
        if (len == 0) {
            out += fmt::format("\\x{{{:02x}}}", rest[0]);
        } else {
            const auto seq = value.substr(i, len);
            append_escaped(out, decode(seq), seq);
        }
        i += step;
    }
    // i is short of the size only when the loop broke at the limit.
    if (i < value.size()) out += fmt::format("...[cut: {} bytes in all]", value.size());
    return out;
}

std::string quote_input(std::string_view value) { return '"' + escape_input(value) + '"'; }

} // namespace vek::text
