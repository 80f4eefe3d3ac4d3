/*
 * Checks the base64 codec of support/base64.h in four ways: padded encoding of known bytes, the
 * exact error text and order of checks for malformed input, a full comparison against a reference
 * decoder over short texts, and round trips of every byte value. The helper outcome folds one
 * decode into a single string, so one table can list successes and failures together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/base64.h"

namespace {

// Returns the decoder's error message, or "ok" when the decoded bytes encode back to the same
// text. The third answer would mean the decoder accepted a non-canonical text, and no table row
// expects it.
std::string outcome(std::string_view text) {
    auto r = vek::base64::decode(text);
    if (!r) return r.error().message();
    return vek::base64::encode(*r) == text ? "ok" : "decoded but not canonical";
}

TEST(Base64, EncodesWithPadding) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"\xFF\xFE\xFD", "//79"},
        {"\xFB\xEF", "++8="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vek::base64::encode(c.bytes), c.text);
        auto back = vek::base64::decode(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(std::string(back->begin(), back->end()), c.bytes);
    }
}

TEST(Base64, RefusesAllButCanonicalTextInTheDocumentedOrder) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // Rows follow the order in which the checks apply: bad symbols first, then length counted
    // without trailing '=', then padding, then nonzero unused bits in the last symbol. "A===" has
    // length 1 once its padding is set aside. "AB==" fails only at the last step: 'B' is 1, and
    // its low four bits are unused when 12 bits yield one byte.
    const Case cases[] = {
        {"*AAA", "Invalid symbol 42, offset 0."},
        {"AA AA", "Invalid symbol 32, offset 2."},
        {"AAAA\n", "Invalid symbol 10, offset 4."},
        {"AA-_", "Invalid symbol 45, offset 2."},
        {"A=AA", "Invalid symbol 61, offset 1."},
        {"AAAA=AAA", "Invalid symbol 61, offset 4."},
        // An invalid symbol anywhere wins over a bad length before it.
        {"AAAAA*", "Invalid symbol 42, offset 5."},
        {"A", "Invalid input length: 1"},
        {"AAAAA", "Invalid input length: 5"},
        {"A===", "Invalid input length: 1"},
        {"AAAAA=", "Invalid input length: 5"},
        {"AA", "Invalid padding"},
        {"AAA", "Invalid padding"},
        {"AA=", "Invalid padding"},
        {"AA===", "Invalid padding"},
        {"AAA==", "Invalid padding"},
        {"AAAA=", "Invalid padding"},
        {"AAAA====", "Invalid padding"},
        {"=", "Invalid padding"},
        {"====", "Invalid padding"},
        // Padding is checked before the unused bits.
        {"AB", "Invalid padding"},
        {"AB==", "Invalid last symbol 66, offset 1."},
        {"AAB=", "Invalid last symbol 66, offset 2."},
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"AAAAAB==", "Invalid last symbol 66, offset 5."},
        {"", "ok"},
        {"AA==", "ok"},
        {"AAA=", "ok"},
        {"Zg==", "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.text), c.message) << c.text;
    }
}

// The bytes a text would stand for if it were canonical: the 6-bit values of
// its alphabet symbols, packed, the incomplete last byte dropped. When the
// text is what the encoder writes for some bytes, these are those bytes.
std::string lenient_bytes(std::string_view text) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const auto v = alphabet.find(c);
        // Every character outside the alphabet is skipped, '=' and '*' included, so this helper
        // never fails.
        if (v == std::string_view::npos) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        // Example "Zg==": Z is 25 and g is 32, giving twelve bits, 0x660. One byte is emitted,
        // (bits >> 4) & 0xFF = 0x66, and the four leftover bits are dropped.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// Every text of up to six symbols from a small set decodes exactly when the
// encoder writes it for some bytes, and then gives those bytes.
TEST(Base64, DecodesExactlyTheTextsThatReEncodeToThemselves) {
    // A, Q, g and w are 0, 16, 32 and 48, whose low four bits are zero, while '/' is 63, so the
    // texts both pass and fail the unused-bits check. '=' and '*' bring in padding and bad
    // symbols. Seven symbols over lengths 0 to 6 make 137257 texts.
    constexpr std::string_view symbols = "AQgw/=*";
    std::size_t decoded = 0;
    for (std::size_t len = 0; len <= 6; ++len) {
        std::vector<std::size_t> digits(len, 0);
        while (true) {
            std::string text;
            for (const std::size_t d : digits)
                text.push_back(symbols[d]);
            const std::string candidate = lenient_bytes(text);
            const bool canonical = vek::base64::encode(candidate) == text;
            auto r = vek::base64::decode(text);
            EXPECT_EQ(r.has_value(), canonical) << text;
            if (r) {
                ++decoded;
                EXPECT_EQ(std::string(r->begin(), r->end()), candidate) << text;
            }
            // Odometer step: the digits count in base 7, lowest first. When every digit wraps, k
            // reaches len and this length is done; for len 0 that happens at once, after the
            // single empty text.
            std::size_t k = 0;
            while (k < len && ++digits[k] == symbols.size())
                digits[k++] = 0;
            if (k == len) break;
        }
    }
    EXPECT_GT(decoded, 100u);
}

// Covers lengths 0 through 299. Because 7 is odd, n * 7 + 3 takes all 256 byte values in the first
// 256 steps, so every value appears.
TEST(Base64, RoundTripsEveryByteValue) {
    std::vector<std::uint8_t> bytes;
    for (int n = 0; n < 300; ++n) {
        auto back = vek::base64::decode(vek::base64::encode(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
        bytes.push_back(static_cast<std::uint8_t>(n * 7 + 3));
    }
}

} // namespace
