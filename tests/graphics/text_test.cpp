// Texts and command strings: restoring scrambled payloads, splitting them
// into runs and placeholders, every parse error, the display string in each
// decoding, and the keyed numbers of command strings.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/cmdstr.h"
#include "graphics/text.h"
#include "support/graphics_builder.h"
#include "support/internal_failure.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::CmdString;
using vek_graphics::Language;
using vek_graphics::text::Segment;
using vek_graphics::text::Text;
using vek_graphics::text::TextError;
using Bytes = std::vector<std::uint8_t>;

// Copies each character of the view into one byte, so payloads can be written as string literals;
// literals built with the s suffix keep their embedded NULs, which a plain char pointer would cut
// off at the first one.
Bytes plain(std::string_view s) { return Bytes(s.begin(), s.end()); }
Segment run(std::string_view s) { return Segment::Bytes{plain(s)}; }
// The expected segment for a placeholder whose flag is true; only the code varies between cases.
Segment macro(std::uint16_t code) { return Segment::Placeholder{code, true}; }
// Both the escaped apostrophe and the macro ".Z007" are expected to parse to this same
// placeholder, code 7 with the flag false, so the two spellings are indistinguishable after
// parsing.
Segment hero() { return Segment::Placeholder{7, false}; }

TEST(Text, RestoresEveryByteByItsPosition) {
    // Restoration depends on each byte's position, not only on its value.
    EXPECT_EQ(vek_graphics::text::restore(Bytes{0xAB, 0xB6, 0xBC, 0xA8}), plain("THAT"));
    // Past 256 bytes the counter wraps; bytes behind the terminator are restored too.
    Bytes all(600);
    // Values follow i * 7 + 3 cut to eight bits, e.g. i = 40 gives 283, stored as 27, so every
    // byte value and position pattern repeats past 256 and the round trip checks the wrap.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(vek_graphics::text::restore(fx::scramble(all)), all);
}

// Each case is scrambled by the fixture and parsed as German; parsing stops at the first restored
// NUL and keeps the language it was given.
TEST(Text, ParsesRunsAndPlaceholders) {
    struct Case {
        const char* what;
        // The restored payload: the text, its terminator and anything behind it.
        std::string restored;
        std::vector<Segment> segments;
    };
    using namespace std::string_literals;
    // The escape cases fit a code equal to the escaped byte minus 0x20, modulo 256: '!' (0x21)
    // gives 1, the apostrophe (0x27) gives 7, 0x01 gives 225 and 0x1F gives 255. A ".Z" macro
    // takes exactly three decimal digits.
    const std::vector<Case> cases = {
        {"terminator first", "\0"s, {}},
        {"bytes behind the terminator are not read", "HI\0\x01.Zx"s, {run("HI")}},
        {"escape of the apostrophe is the hero", "A\x01'B\0"s, {run("A"), hero(), run("B")}},
        {"escape of ! is code 1", "\x01!\0"s, {macro(1)}},
        {"escape of 0x01 and 0x1F wrap to 225 and 255", "\x01\x01\x01\x1F\0"s, {macro(225), macro(255)}},
        {"macro 007 is the hero", "x.Z007y\0"s, {run("x"), hero(), run("y")}},
        {"macro 012", ".Z012.Z999\0"s, {macro(12), macro(999)}},
        {"a dot not followed by Z is text", "a.b.\0"s, {run("a.b.")}},
        {"a lone trailing .Z of five bytes is a macro", "ab.Z000\0"s, {run("ab"), macro(0)}},
    };
    // ASSERT_TRUE stops the test at the first case that fails to parse and prints the parser's own
    // message.
    for (const auto& c : cases) {
        auto text = Text::parse(fx::scramble(plain(c.restored)), Language::German);
        ASSERT_TRUE(text) << c.what << ": " << text.error().message();
        EXPECT_EQ(text->segments, c.segments) << c.what;
        EXPECT_EQ(text->language, Language::German) << c.what;
    }
}

TEST(Text, ReportsEachParseError) {
    struct Case {
        Bytes payload;
        TextError error;
        const char* message;
    };
    using namespace std::string_literals;
    // The literal ".Z\0" "123" is split because "\0123" would be read as the octal escape \012
    // followed by '3'. Offsets count restored bytes: in "..Z0x7" the first dot is text, ".Z"
    // starts at 1 and the bad digit 'x' sits at 4.
    const Case cases[] = {
        {{}, TextError::empty(), "dtText payload empty (no NUL terminator)"},
        {fx::scramble(plain("AB")), TextError::no_terminator('B'),
         "dtText has no NUL terminator (final decoded byte is 0x42)"},
        {fx::scramble(plain("\n")), TextError::no_terminator('\n'),
         "dtText has no NUL terminator (final decoded byte is 0x0a)"},
        {fx::scramble(plain("ab\x01\0"s)), TextError::escape_truncated(2),
         "dtText macro escape truncated at offset 2"},
        {fx::scramble(plain("ab.Z12\0"s)), TextError::escape_truncated(2),
         "dtText macro escape truncated at offset 2"},
        // The truncated check looks at the terminator's position, not the payload's end.
        {fx::scramble(plain(".Z\0"
                            "123"s)),
         TextError::escape_truncated(0), "dtText macro escape truncated at offset 0"},
        {fx::scramble(plain("..Z0x7\0"s)), TextError::macro_digits(4, 'x'),
         "dtText '.Z' macro digits non-numeric at offset 4: 0x78"},
        {fx::scramble(plain(".Z12/\0"s)), TextError::macro_digits(4, '/'),
         "dtText '.Z' macro digits non-numeric at offset 4: 0x2f"},
    };
    // Every error is checked three ways, as a value, as its message text and as having no cause.
    for (const auto& c : cases) {
        auto text = Text::parse(c.payload, Language::English);
        ASSERT_FALSE(text) << c.message;
        EXPECT_EQ(text.error(), c.error);
        EXPECT_EQ(text.error().message(), c.message);
        EXPECT_EQ(text.error().cause(), nullptr);
    }
}

// Placeholders render as {hero_name} or {macro_N}; other runs are decoded in the text's language,
// UTF-8 outside Japanese, and undecodable bytes become U+FFFD (EF BF BD).
TEST(Text, DisplaysEachRunInTheTextsLanguage) {
    struct Case {
        const char* what;
        std::string restored;
        Language language;
        std::string display;
    };
    using namespace std::string_literals;
    // Hex escapes are greedy, so a following hex-digit character is itself written as an escape:
    // "\x9F\x65" keeps 'e' apart, and "\x42\x30" after the UTF-16LE mark reads as 0x3042
    // little-endian, rendered as E3 81 82.
    const std::vector<Case> cases = {
        {"placeholders", "Hi \x01', .Z012 and \x01!\0"s, Language::English,
         "Hi {hero_name}, {macro_12} and {macro_1}"},
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F\x65\0"s, Language::German, "Grüße"},
        {"malformed UTF-8", "a\xC3(\xFF\0"s, Language::French, "a\xEF\xBF\xBD(\xEF\xBF\xBD"},
        {"Shift_JIS", "\x82\xA0\x83\x4C\0"s, Language::Japanese, "あキ"},
        {"Shift_JIS read as UTF-8 elsewhere", "\x82\xA0\0"s, Language::Untranslated,
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a UTF-8 mark selects UTF-8 and is removed", "\xEF\xBB\xBF\xC3\xA9\0"s, Language::Japanese, "é"},
        {"a UTF-16LE mark", "\xFF\xFE\x42\x30\0"s, Language::Japanese, "\xE3\x81\x82"},
        {"each run on its own: a pair cut by a placeholder", "\x82\x01!\xA1\0"s, Language::Japanese,
         "\xEF\xBF\xBD{macro_1}\xEF\xBD\xA1"},
        {"nothing", "\0"s, Language::Japanese, ""},
    };
    // The split-pair case shows each run is decoded on its own: a lead byte cut off by a
    // placeholder becomes U+FFFD, and the byte after it decodes as a single character.
    for (const auto& c : cases) {
        auto text = Text::parse(fx::scramble(plain(c.restored)), c.language);
        ASSERT_TRUE(text) << c.what << ": " << text.error().message();
        EXPECT_EQ(text->to_display_string(), c.display) << c.what;
    }
}

// The label is the text before the first colon, or the whole text when there is none. The cases
// pair EX with experience, SK with skill_index, TA with defense_class, CM with command_opcode, LV
// with min_skill_level and DM with damage; no separator is needed, as "EX7" shows.
TEST(CmdString, ReadsLabelAndKeyedNumbers) {
    struct Case {
        std::string text;
        std::string label;
        // experience, skill_index, defense_class, command_opcode, min_skill_level, damage
        std::array<std::int32_t, 6> values;
    };
    // Wrap example: 4294967297 mod 2^32 is 1; 99999999999 minus 23 * 4294967296 leaves 1215752191;
    // 2147483648 as an int32 is INT32_MIN, and negating it stays INT32_MIN.
    const Case cases[] = {
        {"SWING:EX=12 DM-3", "SWING", {12, 0, 0, 0, 0, -3}},
        {"CAST:SK1 TA=2 CM=-4 LV=5", "CAST", {0, 1, 2, -4, 5, 0}},
        {"PUNCH:EX=", "PUNCH", {0, 0, 0, 0, 0, 0}},
        {"NO COLON EX7", "NO COLON EX7", {7, 0, 0, 0, 0, 0}},
        {"", "", {0, 0, 0, 0, 0, 0}},
        // The label ends at the first colon; one "=" and one "-" are skipped, no more.
        {"TWO:COLONS:EX==5 DM--3 LV=-=4", "TWO", {0, 0, 0, 0, 0, 0}},
        // The key is found inside a word too; an occurrence without digits changes nothing.
        {"DEXTERITY:EX=5", "DEXTERITY", {5, 0, 0, 0, 0, 0}},
        // A further occurrence continues the number, and its "-" negates it.
        {"A:EX=1 EX=2 DM=3 DM-", "A", {12, 0, 0, 0, 0, 3}},
        {"A:DM=3 DM-4", "A", {0, 0, 0, 0, 0, -34}},
        // The number wraps modulo 2^32.
        {"A:EX=4294967297 DM=2147483648 LV-2147483648 TA=99999999999",
         "A",
         {1, 0, static_cast<std::int32_t>(99999999999 % 4294967296), 0, INT32_MIN, INT32_MIN}},
    };
    for (const auto& c : cases) {
        const CmdString command{c.text};
        EXPECT_EQ(command.label(), c.label) << c.text;
        const std::array<std::int32_t, 6> got = {command.experience(),      command.skill_index(),
                                                 command.defense_class(),   command.command_opcode(),
                                                 command.min_skill_level(), command.damage()};
        EXPECT_EQ(got, c.values) << c.text;
    }
    // The key is searched in the whole text, label included, so "A:XY=" matches and the digits
    // right after it are read.
    EXPECT_EQ(CmdString{"A:XY=9"}.value("XY"), 9);
    EXPECT_EQ(CmdString{"A:XY=9"}.value("A:XY="), 9);
    // An empty key is refused with an internal failure rather than matching everywhere.
    EXPECT_THROW((void)CmdString{"A:EX=1"}.value(""), vek::InternalFailure);
    // to_string shows the text with its newline and quotes escaped.
    EXPECT_EQ(to_string(CmdString{"SWING:\n\"EX\""}), "CmdString { text: \"SWING:\\n\\\"EX\\\"\" }");
}

} // namespace
