#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/text/sjis.h"
#include "support/text/utf8_lossy.h"

namespace {

using namespace std::literals;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

#define FFFD "\xEF\xBF\xBD"

struct Case {
    std::string_view in;
    std::string_view out;
};

TEST(Utf8Lossy, ReplacesEachMaximalSubpart) {
    const Case cases[] = {
        {"", ""},
        {"plain \xC3\xA9 \xF0\x9F\x98\x80", "plain \xC3\xA9 \xF0\x9F\x98\x80"},
        // The Unicode standard's example of maximal subparts.
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"},
        {"\xC0\xAF", FFFD FFFD},
        {"\xE0\x80\x80", FFFD FFFD FFFD},
        {"\xED\xA0\x80", FFFD FFFD FFFD},
        {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
        {"\xF5", FFFD},
        {"\xE2\x82", FFFD},
        {"\xF0\x9F\x98", FFFD},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vek::text::decode_utf8_lossy(bytes_of(c.in)), c.out);
    }
}

TEST(ShiftJis, DecodesLikeBrowsersOverTheCp932Table) {
    const Case cases[] = {
        {"", ""},
        {"ABC\x7F", "ABC\x7F"},
        {"\x80", "\xC2\x80"},
        // Half-width katakana: the whole single-byte range 0xA1-0xDF.
        {"\xA1\xDF", "\xEF\xBD\xA1\xEF\xBE\x9F"},
        // Bytes that start nothing.
        {"\xA0", FFFD},
        {"\xFD\xFE\xFF", FFFD FFFD FFFD},
        // First and last lead bytes with first and last trail bytes of each range.
        {"\x81\x40", "\xE3\x80\x80"}, // U+3000
        {"\x81\x7E", "\xC3\x97"},     // U+00D7
        {"\x81\x80", "\xC3\xB7"},     // U+00F7
        {"\x82\x9F", "\xE3\x81\x81"}, // U+3041
        {"\x88\x9F", "\xE4\xBA\x9C"}, // U+4E9C
        {"\x9F\xFC", "\xE6\xBB\x8C"}, // U+6ECC
        {"\xE0\x40", "\xE6\xBC\xBE"}, // U+6F3E
        {"\xEA\xA4", "\xE7\x86\x99"}, // U+7199
        {"\x81\x60", "\xEF\xBD\x9E"}, // U+FF5E, the CP932 form
        {"\x87\x40", "\xE2\x91\xA0"}, // U+2460, an NEC extension
        {"\xFA\x40", "\xE2\x85\xB0"}, // U+2170, an IBM extension
        {"\xFC\x4B", "\xE9\xBB\x91"}, // U+9ED1, the last mapped pair
        {"\xFC\x4C", FFFD "L"},
        // The user-defined area, from U+E000 to U+E757.
        {"\xF0\x40", "\xEE\x80\x80"},
        {"\xF0\xFC", "\xEE\x82\xBB"},
        {"\xF9\xFC", "\xEE\x9D\x97"},
        // A trail byte out of range: an ASCII byte is kept, any other is lost with the lead.
        {"\x81\x3F", FFFD "?"},
        {"\x81\x7F", FFFD "\x7F"},
        {"\x81\x0A"
         "A",
         FFFD "\nA"},
        {"\x81\xFD", FFFD},
        {"\x81\xFF"
         "A",
         FFFD "A"},
        // A pair in range that maps to nothing.
        {"\x85\x40", FFFD "@"},
        {"\x85\x80", FFFD},
        {"\xEB\x40Z", FFFD "@Z"},
        // A lead byte at the end, and one followed by another lead byte.
        {"A\x81", "A" FFFD},
        {"\x81\x81\x40", "\xEF\xBC\x9D@"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vek::text::decode_shift_jis(bytes_of(c.in)), c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(ShiftJis, AByteOrderMarkSelectsItsDecodingAndIsRemoved) {
    const Case cases[] = {
        {"\xEF\xBB\xBF\xC3\xA9\xFF"sv, "\xC3\xA9" FFFD},
        {"\xEF\xBB\xBF"sv, ""},
        {"\xFF\xFE"
         "A\x00\xE9\x00"sv,
         "A\xC3\xA9"},
        {"\xFE\xFF\x00"
         "A\x30\x42"sv,
         "A\xE3\x81\x82"},
        {"\xFF\xFE\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"},
        {"\xFE\xFF\xD8\x3D\xDE\x00"sv, "\xF0\x9F\x98\x80"},
        // Unpaired surrogates, a lead surrogate at the end, an odd last byte.
        {"\xFF\xFE\x00\xDC"
         "A\x00"sv,
         FFFD "A"},
        {"\xFF\xFE\x3D\xD8"
         "A\x00"sv,
         FFFD "A"},
        {"\xFF\xFE\x3D\xD8"sv, FFFD},
        {"\xFF\xFE"
         "A\x00"
         "B"sv,
         "A" FFFD},
        {"\xFE\xFF"sv, ""},
        // An incomplete mark is Shift_JIS.
        {"\xEF\xBB"sv, FFFD},
        {"\xFE"sv, FFFD},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vek::text::decode_shift_jis(bytes_of(c.in)), c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(ShiftJis, EveryInputGivesValidUtf8) {
    std::vector<std::uint8_t> all;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            all.push_back(static_cast<std::uint8_t>(lead));
            all.push_back(static_cast<std::uint8_t>(trail));
        }
    }
    const std::string out = vek::text::decode_shift_jis(all);
    EXPECT_EQ(vek::text::decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()}),
              out);
}

} // namespace
