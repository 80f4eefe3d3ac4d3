/*
 * Tests DATA hunk parsing and the zero-run decoder. A DATA payload is a 10-byte head (a 16-bit
 * value, then the big-endian 32-bit lengths of area 1 and area 2) followed by the two areas; area
 * 2 holds 16-bit relocation offsets and area 1 is zero-run coded. Data::parse checks the sizes and
 * gives views of both areas, decompress_area1 expands area 1 to a caller's length, and Ftl::data
 * applies the parse to the first DATA hunk.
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
using vek_ftl::Data;
using Bytes = std::vector<std::uint8_t>;

// A DATA head with the given lengths, followed by `body` as it is.
Bytes data_with_lengths(std::uint32_t area1_len, std::uint32_t area2_len, std::size_t body) {
    Bytes out;
    fx::put_be16(out, 0x4242);
    fx::put_be32(out, area1_len);
    fx::put_be32(out, area2_len);
    // Filler body; only its length matters to the size rules.
    out.resize(out.size() + body, 0x11);
    return out;
}

TEST(FtlData, SizeRules) {
    struct Case {
        const char* what;
        Bytes payload;
        std::string message;
    };
    // The size must equal 10 + area1 + area2 before oddness is checked: (4, 3) with 7 body bytes
    // matches 17 and fails as odd, while 8 body bytes fail first on size, 18 against 17.
    // 0xFFFFFFFF + 0xFFFFFFFE + 10 = 8589934599.
    const std::vector<Case> cases = {
        {"9 bytes", Bytes(9, 0), "hunk payload too short: need 10 bytes, have 9"},
        {"odd area 2", data_with_lengths(4, 3, 7),
         "DATA hunk area 2 size 3 is odd (reloc16 entries are 2 bytes each)"},
        {"one byte behind area 2", data_with_lengths(4, 3, 8),
         "decompressed size mismatch: expected 17, got 18"},
        {"one byte short", data_with_lengths(4, 2, 5), "decompressed size mismatch: expected 16, got 15"},
        // Summed in 64 bits: no wrap-around to a small length.
        {"lengths summing past 32 bits", data_with_lengths(0xFFFFFFFFu, 0xFFFFFFFEu, 0),
         "decompressed size mismatch: expected 8589934599, got 10"},
    };
    for (const auto& c : cases) {
        auto d = Data::parse(c.payload);
        ASSERT_FALSE(d) << c.what;
        EXPECT_EQ(d.error().message(), c.message) << c.what;
    }
}

TEST(FtlData, ViewsOfBothAreas) {
    const Bytes head_only = data_with_lengths(0, 0, 0);
    auto empty = Data::parse(head_only);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->unknown(), 0x4242);
    EXPECT_TRUE(empty->area1().empty());
    EXPECT_TRUE(empty->area2().empty());
    EXPECT_TRUE(empty->reloc_offsets().empty());

    const Bytes area1 = {0xAA, 0xBB, 0xCC};
    const std::vector<std::uint16_t> relocs = {0x0010, 0x0102};
    const Bytes payload = fx::data_payload(7, area1, relocs);
    auto d = Data::parse(payload);
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_EQ(d->unknown(), 7);
    EXPECT_EQ(Bytes(d->area1().begin(), d->area1().end()), area1);
    // Area 2 holds the offsets as big-endian 16-bit words, 0x0010 then 0x0102.
    EXPECT_EQ(Bytes(d->area2().begin(), d->area2().end()), (Bytes{0x00, 0x10, 0x01, 0x02}));
    EXPECT_EQ(d->reloc_offsets(), relocs);
    // AA BB is a literal pair and CC an odd last byte, so zero-run decoding returns area 1
    // unchanged.
    auto plain = d->decompress_area1(3);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, area1);
}

TEST(FtlZeroRun, DecodesOrSaysWhyNot) {
    struct Case {
        const char* what;
        Bytes coded;
        std::uint64_t expected_len;
        Bytes out;         // when it succeeds
        std::string error; // when it fails
    };
    // Input is read in byte pairs: a 0x0000 pair starts a run whose next 16-bit count n gives n +
    // 2 zeros, so 3 gives 5 and 0xFFFF gives 65537; any other pair is copied, as is an odd last
    // byte. Decoding stops once the output reaches the expected length, so leftover input is an
    // error, while a pair or run that overshoots, or input that ends early, gives a size mismatch.
    const std::vector<Case> cases = {
        {"a run", {0x00, 0x00, 0x00, 0x03}, 5, Bytes(5, 0), ""},
        {"the longest run", {0x00, 0x00, 0xFF, 0xFF}, 65537, Bytes(65537, 0), ""},
        {"odd last byte copied", {0xAA, 0xBB, 0xCC}, 3, {0xAA, 0xBB, 0xCC}, ""},
        {"only 0x0000 starts a run", {0x00, 0x05}, 2, {0x00, 0x05}, ""},
        {"literal, run, literal",
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02},
         5,
         {0x01, 0x00, 0x00, 0x00, 0x02},
         ""},
        {"empty", {}, 0, {}, ""},
        {"full before the odd byte",
         {0xAA, 0xBB, 0xCC},
         2,
         {},
         "zero-run stream has trailing bytes: consumed 2 of 3"},
        {"full before a run",
         {0xAA, 0xBB, 0x00, 0x00, 0x00, 0x00},
         2,
         {},
         "zero-run stream has trailing bytes: consumed 2 of 6"},
        {"run marker cut", {0x00, 0x00, 0x00}, 8, {}, "zero-run stream ended inside a run marker"},
        {"run marker cut after literals",
         {0xAA, 0xBB, 0x00, 0x00},
         8,
         {},
         "zero-run stream ended inside a run marker"},
        // The literal pair overshoots by one byte; the output grows rather than overflow.
        {"pair past the end", {0xAA, 0xBB}, 1, {}, "decompressed size mismatch: expected 1, got 2"},
        {"pair past the end later",
         {0xAA, 0xBB, 0xCC, 0xDD},
         3,
         {},
         "decompressed size mismatch: expected 3, got 4"},
        {"run past the end",
         {0x00, 0x00, 0x00, 0x03},
         4,
         {},
         "decompressed size mismatch: expected 4, got 5"},
        {"input runs out", {}, 2, {}, "decompressed size mismatch: expected 2, got 0"},
        {"input runs out after a run",
         {0x00, 0x00, 0x00, 0x00},
         3,
         {},
         "decompressed size mismatch: expected 3, got 2"},
    };
    for (const auto& c : cases) {
        auto out = vek_ftl::decompress_zero_run(c.coded, c.expected_len);
        if (c.error.empty()) {
            ASSERT_TRUE(out) << c.what << ": " << out.error().message();
            EXPECT_EQ(*out, c.out) << c.what;
        } else {
            ASSERT_FALSE(out) << c.what;
            EXPECT_EQ(out.error().message(), c.error) << c.what;
        }
    }
}

TEST(FtlZeroRun, HugeExpectedLengthReservesOnlyWhatTheInputCanGive) {
    // A caller's word of 2^60 bytes must neither be reserved nor crash.
    const Bytes coded = {0x00, 0x00, 0x00, 0x10, 0xAB};
    const std::uint64_t huge = std::uint64_t{1} << 60;
    // 0x10 + 2 = 18 zeros plus the AB byte make 19, far below the expected length.
    auto out = vek_ftl::decompress_zero_run(coded, huge);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), "decompressed size mismatch: expected 1152921504606846976, got 19");
}

TEST(FtlZeroRun, EncoderOutputDecodesToTheOriginal) {
    std::mt19937 rng(11);
    // Fixed seed; about two bytes in three are zero, so runs are common.
    for (int round = 0; round < 200; ++round) {
        Bytes plain(rng() % 300);
        for (auto& b : plain)
            b = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : std::uint8_t{0};
        if (round == 0) plain.assign(70000, 0); // longer than one run can say
        const Bytes coded = fx::zero_run_encode(plain);
        auto out = vek_ftl::decompress_zero_run(coded, plain.size());
        ASSERT_TRUE(out) << out.error().message();
        EXPECT_EQ(*out, plain);
    }
}

TEST(FtlData, LookupParsesTheFirstDataHunk) {
    const auto m = fx::sample_module();
    const Bytes input = fx::build_module(m);
    auto ftl = vek_ftl::Ftl::parse(input);
    ASSERT_TRUE(ftl);
    auto data = ftl->data();
    ASSERT_TRUE(data) << data.error().message();
    EXPECT_EQ(data->reloc_offsets(), m.relocs);
    // decompress_area1 takes the expected plain size, here the sample's data length.
    auto plain = data->decompress_area1(m.data.size());
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, m.data);

    // Data::parse errors reach the caller of data() unchanged; with no DATA hunk the error names
    // type 0x0011.
    const Bytes short_data = fx::assemble({}, {{fx::data_type, 0, Bytes(9, 0)}});
    auto broken = vek_ftl::Ftl::parse(short_data);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->data().error().message(), "hunk payload too short: need 10 bytes, have 9");
    const Bytes no_hunks = fx::assemble({}, {});
    auto none = vek_ftl::Ftl::parse(no_hunks);
    EXPECT_EQ(none->data().error().message(), "no hunk of type 0x0011 in module");
}

} // namespace
