/*
 * Tests CODE hunk decoding. A payload starting with the magic R#R# is nibble-compressed: an 8-byte
 * head ending in the word count, a 1920-word table, then the nibble stream; any other payload,
 * even the magic's first three bytes alone, is stored and comes back unchanged. Cases are built
 * with the fixture's code_payload or nibble_compress and decoded both by decompress_nibble_stream
 * and by Code::decompress, which also checks the output against the caller's expected byte count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ftl/ftl.h"
#include "support/ftl_builder.h"

namespace {

namespace fx = vek_fixtures::ftl;
using vek_ftl::Code;
using vek_ftl::Error;
using Bytes = std::vector<std::uint8_t>;

// Entry i holds 0xA000 + i, so every output word names the entry it came from.
fx::CodeTable numbered_table() {
    fx::CodeTable t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<std::uint16_t>(0xA000 + i);
    return t;
}

// Packs each word big-endian, two bytes apiece, the layout decoded CODE output is compared in.
Bytes word_bytes(std::initializer_list<std::uint16_t> words) {
    Bytes out;
    for (auto w : words)
        fx::put_be16(out, w);
    return out;
}

TEST(FtlCode, DecodesEveryCodeLength) {
    struct Case {
        const char* what;
        std::uint32_t n_words;
        Bytes stream;
        Bytes expected;
    };
    // Nibbles are read high first. 0,5 picks entry 5 and 7,F entry 0x7F; 8,0,0 takes three nibbles
    // and picks entry 0x80, and E,F,F picks the last entry, 1919. A leading F is followed by a
    // four-nibble literal word, on either half of a byte.
    const std::vector<Case> cases = {
        {"two-nibble code", 1, {0x05}, word_bytes({0xA005})},
        {"three-nibble code, then a literal starting on a low nibble",
         2,
         {0x80, 0x0F, 0x12, 0x34},
         word_bytes({0xA080, 0x1234})},
        {"literal starting on a high nibble", 2, {0x05, 0xF1, 0x23, 0x40}, word_bytes({0xA005, 0x1234})},
        {"last table entry", 1, {0xEF, 0xF0}, word_bytes({0xA000 + 1919})},
        {"largest two-nibble entry and first three-nibble one",
         2,
         {0x7F, 0x80, 0x00},
         word_bytes({0xA07F, 0xA080})},
        {"nothing to decode", 0, {}, {}},
        {"nibbles after the last code are ignored", 1, {0x00, 0xFF, 0xFF}, word_bytes({0xA000})},
    };
    for (const auto& c : cases) {
        const Bytes payload = fx::code_payload(c.n_words, numbered_table(), c.stream);
        auto out = vek_ftl::decompress_nibble_stream(payload);
        ASSERT_TRUE(out) << c.what << ": " << out.error().message();
        EXPECT_EQ(*out, c.expected) << c.what;
        // Told the expected byte count, Code::decompress must give the same words.
        auto via_code = Code(payload).decompress(c.expected.size());
        ASSERT_TRUE(via_code) << c.what;
        EXPECT_EQ(*via_code, c.expected) << c.what;
    }
}

TEST(FtlCode, RefusesBrokenPayloads) {
    const auto table = numbered_table();
    Bytes not_magic = fx::code_payload(0, table, Bytes{});
    not_magic[3] = '!';
    Bytes r_hash_100 = {'R', '#', 'R', '#'};
    r_hash_100.resize(100);
    struct Case {
        const char* what;
        Bytes payload;
        std::uint64_t expected_len;
        std::string message;
    };
    // A compressed payload needs 8 + 1920 × 2 = 3848 bytes before its stream, and r_hash_100 has
    // 100. 0x00 0x00 yields only two codes when three words are asked; 0x80 0x00 decodes 8,0,0 and
    // leaves one nibble for the second word.
    const std::vector<Case> cases = {
        {"compressed but short", r_hash_100, 200, "hunk payload too short: need 3848 bytes, have 100"},
        {"empty stream", fx::code_payload(1, table, Bytes{}), 2, "nibble stream ended early"},
        {"fewer stream bytes than words", fx::code_payload(3, table, Bytes{0x00, 0x00}), 6,
         "nibble stream ended early"},
        {"literal cut", fx::code_payload(2, table, Bytes{0x05, 0xF1, 0x23}), 4, "nibble stream ended early"},
        {"three-nibble code cut", fx::code_payload(1, table, Bytes{0x80}), 2, "nibble stream ended early"},
        {"two-nibble code cut", fx::code_payload(2, table, Bytes{0x80, 0x00}), 4,
         "nibble stream ended early"},
        {"wrong length", fx::code_payload(1, table, Bytes{0x05}), 3,
         "decompressed size mismatch: expected 3, got 2"},
        {"nothing decoded, something expected", fx::code_payload(0, table, Bytes{}), 2,
         "decompressed size mismatch: expected 2, got 0"},
        {"stored, too short", Bytes(10, 7), 12, "decompressed size mismatch: expected 12, got 10"},
        {"stored, empty", {}, 4, "decompressed size mismatch: expected 4, got 0"},
        {"magic cut to three bytes is stored",
         {'R', '#', 'R'},
         4,
         "decompressed size mismatch: expected 4, got 3"},
    };
    for (const auto& c : cases) {
        auto out = Code(c.payload).decompress(c.expected_len);
        ASSERT_FALSE(out) << c.what;
        EXPECT_EQ(out.error().message(), c.message) << c.what;
    }
    // decompress_nibble_stream insists on the magic and reports BadMagic, while Code treats the
    // same bytes as a stored payload.
    auto bad = vek_ftl::decompress_nibble_stream(not_magic);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), Error::Kind::BadMagic);
    EXPECT_FALSE(Code(not_magic).is_compressed());
}

TEST(FtlCode, StoredPayloadsComeBackUnchanged) {
    for (const Bytes& payload : {Bytes{}, Bytes{'R'}, Bytes{'R', '#', 'R'}, Bytes{1, 2, 3, 4, 5}}) {
        Code code(payload);
        EXPECT_FALSE(code.is_compressed());
        auto out = code.decompress(payload.size());
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, payload);
    }
}

TEST(FtlCode, EncoderOutputDecodesToTheOriginal) {
    std::mt19937 rng(4);
    // Fixed seed keeps inputs repeatable. Table sizes cover none, exactly the 128 two-nibble
    // entries, one past them and the full 1920.
    for (std::size_t table_words : {0u, 5u, 128u, 129u, 1920u}) {
        for (std::size_t words : {0u, 1u, 2u, 3u, 17u, 2500u}) {
            Bytes plain;
            for (std::size_t i = 0; i < words; ++i)
                fx::put_be16(plain, static_cast<std::uint16_t>(rng() % 3000));
            const Bytes payload = fx::nibble_compress(plain, table_words);
            Code code(payload);
            ASSERT_TRUE(code.is_compressed());
            auto out = code.decompress(plain.size());
            ASSERT_TRUE(out) << out.error().message();
            EXPECT_EQ(*out, plain) << table_words << " table words, " << words << " words";
        }
    }
}

TEST(FtlCode, LookupFindsTheFirstCodeHunk) {
    // Only the first CODE hunk is returned; with none, the error names type 0x0012.
    const Bytes input = fx::assemble({}, {{fx::code_type, 0, {1, 2}}, {fx::code_type, 0, {3}}});
    auto ftl = vek_ftl::Ftl::parse(input);
    ASSERT_TRUE(ftl);
    auto code = ftl->code();
    ASSERT_TRUE(code);
    EXPECT_EQ(Bytes(code->payload().begin(), code->payload().end()), (Bytes{1, 2}));
    const Bytes no_hunks = fx::assemble({}, {});
    auto none = vek_ftl::Ftl::parse(no_hunks)->code();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "no hunk of type 0x0012 in module");
}

} // namespace
