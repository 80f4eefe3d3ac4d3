/*
 * Table-driven tests read the same texts as lists of u8 and u16 and as a two-field record, and
 * compare each result with one expected string. `outcome<T>` reduces a result to "ok:" plus the
 * values read, or "error: " plus the message with line and column, so each case needs only one
 * string per target type. The word tests load eight bytes through `word()`, which pads short text.
 * They then check the swar helpers: digit counting and value, space counting, marks for quote,
 * backslash, control and high bytes, and prefix equality. The word tests are skipped on big-endian
 * hosts.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/json/record.h"
#include "support/json/swar.h"

// The reader passes over pretty-printed text, keys and small integers on
// fast paths and leaves everything else to its general functions. These
// tables pin what both give at the edges between them: numbers the fast path
// must hand over (leading zeros, fractions, exponents, signs, too many
// digits, widths), separators and whitespace of every kind, keys with escapes
// or non-ASCII bytes, and documents that end inside a value.

namespace {

namespace swar = vek::json::swar;

// Two u16 fields listed by the static `fields()`, which is templated on `Self` so the same visit
// list can run over a const or a mutable Door; `record_name` is the name messages use for the
// record.
struct Door {
    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;
    static constexpr std::string_view record_name = "Door";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
    }
};

// "ok:" and the values read, or "error: " and the message.
template <class T> std::string outcome(const std::string& text) {
    // A failed read keeps its message, which already ends in "at line L column C", so the error
    // strings below carry the position as well.
    auto r = vek::json::from_text<T>(text);
    if (!r) return "error: " + r.error().message();
    std::string s = "ok:";
    // Vectors take this branch because they have `size()`; Door does not, so it falls to the else
    // branch and prints its two fields in order, e.g. `{"attributes": 2, "next_oid": 1}` gives
    // "ok: 1 2".
    if constexpr (requires { r->size(); }) {
        // Each u8 element is formatted as a number, not a character, as the expected "ok: 0 7 255"
        // shows.
        for (const auto v : *r)
            s += fmt::format(" {}", v);
    } else {
        s += fmt::format(" {} {}", r->next_oid, r->attributes);
    }
    return s;
}

// Every text is read at both widths, so a value such as 256 fails as u8 and passes as u16. The
// column points at the last byte read: in "[1, 256]", the 6 is byte 7. A leading zero fails one
// byte later, so "[1, 01]" reports column 6.
TEST(JsonFastPaths, IntegerListsReadAsTheRulesSay) {
    struct Case {
        std::string text;
        std::string as_u8;
        std::string as_u16;
    };
    // Integers up to the u64 limit stay integers in the message: 12345678901234567890 is below
    // 18446744073709551615. The 23-digit nines exceed that limit and are reported as the float
    // 100000000000000000000000.0 instead. Texts with runs of eight or more digits or spaces probe
    // the word-wide paths.
    const Case cases[] = {
        {"[1, 22, 333, 255]", "error: invalid value: integer `333`, expected u8 at line 1 column 11",
         "ok: 1 22 333 255"},
        {"[\n  0,\n  7,\n  255\n]", "ok: 0 7 255", "ok: 0 7 255"},
        {"[\n\t1,\r\n\t2]", "ok: 1 2", "ok: 1 2"},
        {"[1, 256]", "error: invalid value: integer `256`, expected u8 at line 1 column 7", "ok: 1 256"},
        {"[255, 2560000]", "error: invalid value: integer `2560000`, expected u8 at line 1 column 13",
         "error: invalid value: integer `2560000`, expected u16 at line 1 column 13"},
        {"[1, 01]", "error: invalid number at line 1 column 6", "error: invalid number at line 1 column 6"},
        {"[01]", "error: invalid number at line 1 column 3", "error: invalid number at line 1 column 3"},
        {"[1, 1.5]", "error: invalid type: floating point `1.5`, expected u8 at line 1 column 7",
         "error: invalid type: floating point `1.5`, expected u16 at line 1 column 7"},
        {"[1, 1e2]", "error: invalid type: floating point `100.0`, expected u8 at line 1 column 7",
         "error: invalid type: floating point `100.0`, expected u16 at line 1 column 7"},
        {"[1, 1E2]", "error: invalid type: floating point `100.0`, expected u8 at line 1 column 7",
         "error: invalid type: floating point `100.0`, expected u16 at line 1 column 7"},
        {"[1, -1]", "error: invalid value: integer `-1`, expected u8 at line 1 column 6",
         "error: invalid value: integer `-1`, expected u16 at line 1 column 6"},
        {"[1, 12345678901234567890]",
         "error: invalid value: integer `12345678901234567890`, expected u8 at line 1 column 24",
         "error: invalid value: integer `12345678901234567890`, expected u16 at line 1 column 24"},
        {"[1, 99999999999999999999999]",
         "error: invalid type: floating point `100000000000000000000000.0`, expected u8 at line 1 column 27",
         "error: invalid type: floating point `100000000000000000000000.0`, expected u16 at line 1 column "
         "27"},
        {"[1,]", "error: trailing comma at line 1 column 4", "error: trailing comma at line 1 column 4"},
        {"[1 2]", "error: expected `,` or `]` at line 1 column 4",
         "error: expected `,` or `]` at line 1 column 4"},
        {"[1, ]", "error: trailing comma at line 1 column 5", "error: trailing comma at line 1 column 5"},
        {"[1, \"2\"]", "error: invalid type: string \"2\", expected u8 at line 1 column 7",
         "error: invalid type: string \"2\", expected u16 at line 1 column 7"},
        {"[1, null]", "error: invalid type: unit value, expected u8 at line 1 column 8",
         "error: invalid type: unit value, expected u16 at line 1 column 8"},
        {"[1", "error: EOF while parsing a list at line 1 column 2",
         "error: EOF while parsing a list at line 1 column 2"},
        {"[1,", "error: EOF while parsing a value at line 1 column 3",
         "error: EOF while parsing a value at line 1 column 3"},
        {"[1, 2", "error: EOF while parsing a list at line 1 column 5",
         "error: EOF while parsing a list at line 1 column 5"},
        {"[0]", "ok: 0", "ok: 0"},
        {"[0 ]", "ok: 0", "ok: 0"},
        {"[10000000, 1]", "error: invalid value: integer `10000000`, expected u8 at line 1 column 9",
         "error: invalid value: integer `10000000`, expected u16 at line 1 column 9"},
        {"[1234567, 7654321]", "error: invalid value: integer `1234567`, expected u8 at line 1 column 8",
         "error: invalid value: integer `1234567`, expected u16 at line 1 column 8"},
        {"[1, 2]x", "error: trailing characters at line 1 column 7",
         "error: trailing characters at line 1 column 7"},
        {"[1, 2]      ", "ok: 1 2", "ok: 1 2"},
        {"[1,\n                2]", "ok: 1 2", "ok: 1 2"},
        {"[1,                 2,                 3]", "ok: 1 2 3", "ok: 1 2 3"},
    };
    // SCOPED_TRACE attaches the input text to any failure of either width.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(outcome<std::vector<std::uint8_t>>(c.text), c.as_u8);
        EXPECT_EQ(outcome<std::vector<std::uint16_t>>(c.text), c.as_u16);
    }
}

TEST(JsonFastPaths, RecordKeysReadAsTheRulesSay) {
    struct Case {
        std::string text;
        std::string read;
    };
    const Case cases[] = {
        {"{\"next_oid\": 1, \"attributes\": 2}", "ok: 1 2"},
        {"{\n  \"next_oid\": 1,\n  \"attributes\": 2\n}", "ok: 1 2"},
        {"{\"attributes\": 2, \"next_oid\": 1}", "ok: 1 2"},
        {"{\"next_oid\": 1, \"next_oid\": 2}", "error: duplicate field `next_oid` at line 1 column 26"},
        {"{\"next_oid\": 1, \"attributes\": 2, \"extra_key_longer_than_eight\": [1, 2]}", "ok: 1 2"},
        {"{\"next_oid\": 1, \"attributes\": 65536}",
         "error: invalid value: integer `65536`, expected u16 at line 1 column 35"},
        {"{\"next_oid\": 1, \"attr\\u0069butes\": 2}", "ok: 1 2"},
        {"{\"next_oid\": 1, \"attributes\" 2}", "error: expected `:` at line 1 column 30"},
        {"{\"next_oid\": 1, \"attributes\":}", "error: expected value at line 1 column 30"},
        {"{\"next_oid\": 1, attributes: 2}", "error: key must be a string at line 1 column 17"},
        {"{\"next_oid\": 1, \"attributes\": 2,}", "error: trailing comma at line 1 column 33"},
        {"{\"next_oid\": 1}", "error: missing field `attributes` at line 1 column 15"},
        {"{\"next_oid\": 1, \"\xc3\xa9\": 2, \"attributes\": 3}", "ok: 1 3"},
        {"{\"next_oid\": 1, \"attributes\": 2", "error: EOF while parsing an object at line 1 column 31"},
        {"{\"next_oid\": 1, \"attributes", "error: EOF while parsing a string at line 1 column 27"},
        {"{\"next_oid\":1,\"attributes\":2}", "ok: 1 2"},
        {"{\"next_oid\": 1, \"attributes\": 2.0}",
         "error: invalid type: floating point `2.0`, expected u16 at line 1 column 33"},
        {"{\"next_oid\" : 1 , \"attributes\" : 2 }", "ok: 1 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(outcome<Door>(c.text), c.read);
    }
}

// Eight bytes of text as one word, padded with `pad`.
std::uint64_t word(std::string text, char pad = 'x') {
    text.resize(8, pad);
    return swar::load8(text.data());
}

TEST(JsonFastPaths, WordTests) {
    // The expected digit values assume the first text byte sits in the word's low bits.
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the digit word is little-endian";
    struct Digits {
        std::string text;
        std::size_t count;
        std::uint64_t value;
    };
    // Count is the number of leading ASCII digits. '/' and ':' sit just outside '0'..'9' and count
    // zero, and high bytes such as 0xfa and 0xff stop the run. Eight digits fill the word, and
    // that value is not checked.
    const Digits digits[] = {
        {"0", 1, 0},        {"9", 1, 9},         {"42,", 2, 42},
        {"255}", 3, 255},   {"65535", 5, 65535}, {"1234567 ", 7, 1234567},
        {"12345678", 8, 0}, {"/", 0, 0},         {":", 0, 0},
        {"7:", 1, 7},       {"3\xfa", 1, 3},     {"1\xff", 1, 1},
    };
    for (const auto& d : digits) {
        SCOPED_TRACE(d.text);
        const std::uint64_t w = word(d.text);
        EXPECT_EQ(swar::leading_digits(w), d.count);
        // The value is checked only for 1 to 7 digits; zero digits have no value, and eight leave
        // no terminator in the word.
        if (d.count > 0 && d.count < 8) {
            EXPECT_EQ(swar::digits_value(w, d.count), d.value);
        }
    }
    // Only ' ' counts as a space: a newline stops the count at 3, a leading tab at 0, and eight
    // spaces give the full word even though more text follows.
    EXPECT_EQ(swar::leading_spaces("        x"), 8u);
    EXPECT_EQ(swar::leading_spaces("   \n    "), 3u);
    EXPECT_EQ(swar::leading_spaces("\t       "), 0u);
    // Each special byte is padded with 'a' so that it is the only candidate; its mark must then be
    // found at byte 0. "plain ascii" is cut to eight ordinary bytes and must give no marks.
    for (const std::string text : {"plain ascii", "\"", "\\", "\x1f", "\x80", "\xff"}) {
        const std::uint64_t marks = swar::care_marks(word(text, 'a'));
        if (text == "plain ascii") {
            EXPECT_EQ(marks, 0u);
        } else {
            EXPECT_EQ(swar::bytes_before_mark(marks), 0u) << text;
        }
    }
    // For every length from 0 to 22, equal copies compare equal, and changing byte n-1 makes them
    // differ. This shows the last byte of the range is compared, for lengths both under and over
    // one word.
    const std::string a = "attributes_of_a_record";
    for (std::size_t n = 0; n <= a.size(); ++n) {
        std::string b = a;
        EXPECT_TRUE(swar::equal(a.data(), b.data(), n));
        if (n > 0) {
            b[n - 1] = '#';
            EXPECT_FALSE(swar::equal(a.data(), b.data(), n)) << n;
        }
    }
}

} // namespace
