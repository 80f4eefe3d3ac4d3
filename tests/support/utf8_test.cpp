/*
 * Checks vek::utf8::is_valid on a table of byte sequences at the edges of strict UTF-8, and on a
 * long string of mixed one- to four-byte characters.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<unsigned char> bytes;
    bool valid;
};

TEST(Utf8, StrictValidation) {
    // The valid rows are the first and last code points of each encoding length and the edges of
    // the surrogate gap, and each invalid row breaks one rule.
    const std::vector<Case> cases = {
        {{}, true},
        {{'{', '}'}, true},
        {{0xC2, 0x80}, true},                                    // U+0080
        {{0xDF, 0xBF}, true},                                    // U+07FF
        {{0xE0, 0xA0, 0x80}, true},                              // U+0800
        {{0xED, 0x9F, 0xBF}, true},                              // U+D7FF
        {{0xEE, 0x80, 0x80}, true},                              // U+E000
        {{0xEF, 0xBF, 0xBF}, true},                              // U+FFFF
        {{0xF0, 0x90, 0x80, 0x80}, true},                        // U+10000
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},                        // U+10FFFF
        {{0xFF}, false},                                         // never a UTF-8 byte
        {{0x80}, false},                                         // lone continuation
        {{0xC0, 0x80}, false},                                   // overlong NUL
        {{0xC1, 0xBF}, false},                                   // overlong
        {{0xE0, 0x9F, 0xBF}, false},                             // overlong three-byte
        {{0xED, 0xA0, 0x80}, false},                             // surrogate U+D800
        {{0xF0, 0x8F, 0xBF, 0xBF}, false},                       // overlong four-byte
        {{0xF4, 0x90, 0x80, 0x80}, false},                       // above U+10FFFF
        {{0xF5, 0x80, 0x80, 0x80}, false},                       // lead beyond F4
        {{0xE2, 0x82}, false},                                   // truncated
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xC3}, false}, // truncated after a full ASCII word
        {{0xE2, 0x82, 0x41}, false},                             // bad continuation
    };
    for (const auto& c : cases) {
        // Printing the bytes on failure shows which table row failed, since the loop gives the
        // rows no other name.
        EXPECT_EQ(vek::utf8::is_valid(std::span<const std::uint8_t>(c.bytes.data(), c.bytes.size())), c.valid)
            << ::testing::PrintToString(c.bytes);
    }
}

// Each repetition is 17 bytes: eight ASCII letters, then encodings of two, three and four bytes,
// so the text is 1700 bytes long.
TEST(Utf8, LongMixedText) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "abcdefgh\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_TRUE(vek::utf8::is_valid(text));
    // size - 2 falls on the third byte of the last four-byte sequence, so an ASCII byte there
    // leaves that sequence short of a continuation byte.
    text[text.size() - 2] = 'x';
    EXPECT_FALSE(vek::utf8::is_valid(text));
}

} // namespace
