#include "support/text/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vek::text::escape_input;
using vek::text::quote_input;

// One table row: `name` labels a failing expectation, `input` is the raw bytes and `shown` is the
// expected escaped form without the surrounding quotes.
struct Case {
    const char* name;
    std::string input;
    std::string shown;
};

TEST(QuoteInput, EscapesWhatWouldNotShowOrWouldChangeTheTextAround) {
    const Case cases[] = {
        {"plain text stays", "Little", "Little"},
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"short escapes", std::string("\t\r\n\0", 4), "\\t\\r\\n\\0"},
        {"escape and bell", "\x1b[31m\x07", "\\u{1b}[31m\\u{7}"},
        {"delete and C1 next line", "\x7f\xc2\x85", "\\u{7f}\\u{85}"},
        {"right-to-left override",
         "\xe2\x80\xae"
         "abc",
         "\\u{202e}abc"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u{2028}\\u{2029}"},
        {"no-break and ideographic spaces", "\xc2\xa0\xe3\x80\x80", "\\u{a0}\\u{3000}"},
        {"zero-width space and byte-order mark", "\xe2\x80\x8b\xef\xbb\xbf", "\\u{200b}\\u{feff}"},
        {"combining mark", "e\xcc\x81", "e\\u{301}"},
        {"private use", "\xee\x80\x80", "\\u{e000}"},
        {"letters of other scripts stay", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80",
         "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"bytes that are not UTF-8", "a\xff\xc0\x80z", "a\\x{ff}\\x{c0}\\x{80}z"},
        {"a cut-off sequence", "\xe2\x82", "\\x{e2}\\x{82}"},
        {"Hangul fillers", "\xe3\x85\xa4\xef\xbe\xa0", "\\u{3164}\\u{ffa0}"},
        {"format character outside the basic plane", "\xf0\x9d\x85\xb3", "\\u{1d173}"},
        {"backtick escaped, single quote kept", "'`", "'\\`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_input(c.input), c.shown) << c.name;
        EXPECT_EQ(quote_input(c.input), "\"" + c.shown + "\"") << c.name;
    }
}

TEST(QuoteInput, CutsLongValuesAtACharacterBoundaryWithAMark) {
    const std::string exact(vek::text::quote_limit, 'a');
    EXPECT_EQ(escape_input(exact), exact);

    // 100u << 20 is 104857600 bytes, the count the cut mark must report, so the mark gives the
    // full input length rather than the kept length.
    const std::string huge(100u << 20, 'x');
    const std::string shown = escape_input(huge);
    EXPECT_EQ(shown, std::string(vek::text::quote_limit, 'x') + "...[cut: 104857600 bytes in all]");

    // A three-byte character that would straddle the limit is left out whole.
    std::string straddling(vek::text::quote_limit - 1, 'a');
    // The total is quote_limit - 1 + 3 bytes, and the mark's 258 shows quote_limit is 256 here.
    // Only the 255 ASCII bytes are kept, because the euro sign's three bytes cannot fit whole.
    straddling += "\xe2\x82\xac";
    EXPECT_EQ(escape_input(straddling),
              std::string(vek::text::quote_limit - 1, 'a') + "...[cut: 258 bytes in all]");
}

} // namespace
