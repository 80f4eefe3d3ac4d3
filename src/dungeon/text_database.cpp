/*
 * Decodes the dungeon's packed text: each 16-bit word holds three 5-bit codes, taken from bits
 * 14-10, 9-5 and 4-0 in that order, and text_at reads words from a start index until code 31.
 * Codes 0-25 give capital letters and 26-28 give space, period and line feed. Codes 29 and 30 make
 * the next code a lower-case letter or digit, or a string from the table chosen by second_table.
 * parse and to_bytes only move the words to and from bytes.
 */
#include "dungeon/text_database.h"

#include <array>
#include <string_view>

namespace vek_dungeon {

namespace {

constexpr std::uint8_t code_space = 26;
constexpr std::uint8_t code_period = 27;
constexpr std::uint8_t code_line_feed = 28;
constexpr std::uint8_t code_escape_char = 29;
constexpr std::uint8_t code_escape_string = 30;
constexpr std::uint8_t code_end = 31;

// Escape 29: "a" to "x", then "0" to "7" (the last is never reached: 31 ends the text).
char escaped_char(std::uint8_t code) { return static_cast<char>(code < 24 ? 'a' + code : '0' + (code - 24)); }

// Escape 30: the string table in force; entries not listed are empty.
std::string_view escaped_string(std::uint8_t code, bool second_table) {
    switch (code) {
    case 0:
        return "?";
    case 1:
        return "!";
    case 2:
        return second_table ? " " : "THE ";
    case 3:
        return second_table ? " " : "YOU ";
    case 7:
        return "'";
    default:
        return "";
    }
}

} // namespace

Result<TextDatabase> TextDatabase::parse(std::span<const std::uint8_t> bytes, std::uint16_t,
                                         ByteOrder order) {
    return TextDatabase{decode_u16_words(bytes, order)};
}

Result<TextDatabase> TextDatabase::parse(std::span<const std::uint8_t> bytes, std::uint16_t count,
                                         bool big_endian) {
    return parse(bytes, count, byte_order_from_big_endian(big_endian));
}

std::vector<std::uint8_t> TextDatabase::to_bytes(ByteOrder order) const {
    return encode_u16_words(words, order);
}

std::optional<std::string> TextDatabase::text_at(std::uint16_t start, bool second_table) const {
    if (start >= words.size()) return std::nullopt;
    std::string text;
    // Kept across words, so an escape code in the last slot of one word applies to the first code
    // of the next word.
    std::uint8_t pending_escape = 0;
    for (std::size_t i = start; i < words.size(); ++i) {
        const std::uint16_t word = words[i];
        // Bit 15 is never read; for example 0x1C9F gives codes 7, 4 and 31, which is "HE" and then
        // the end.
        const std::array<std::uint8_t, 3> codes = {static_cast<std::uint8_t>((word >> 10) & 0x1F),
                                                   static_cast<std::uint8_t>((word >> 5) & 0x1F),
                                                   static_cast<std::uint8_t>(word & 0x1F)};
        for (const std::uint8_t code : codes) {
            // Checked before any pending escape, so an escape followed by 31 ends the text and the
            // escape is dropped.
            if (code == code_end) return text;
            if (pending_escape == code_escape_char) {
                text += escaped_char(code);
                pending_escape = 0;
            } else if (pending_escape == code_escape_string) {
                text += escaped_string(code, second_table);
                pending_escape = 0;
            } else if (code < code_space) {
                text += static_cast<char>('A' + code);
            } else if (code == code_space) {
                text += ' ';
            } else if (code == code_period) {
                text += '.';
            } else if (code == code_line_feed) {
                text += '\n';
            } else {
                // Only 29 or 30 can reach here, since codes are 5 bits wide and 31 has already
                // returned.
                pending_escape = code;
            }
        }
    }
    return text; // no end code: the text runs to the end, a pending escape is dropped
}

} // namespace vek_dungeon
