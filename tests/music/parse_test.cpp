/*
 * Tests the bounds check and the fixed-width byte readers of vek_music::parse. A range that does
 * not fit yields an OutOfRange error carrying the label, the offset and the length. A read past
 * the end throws InternalFailure instead of returning an error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "music/parse.h"
#include "support/internal_failure.h"

namespace {

namespace parse = vek_music::parse;
constexpr std::size_t max_size = std::numeric_limits<std::size_t>::max();

TEST(MusicParse, CheckRangeAcceptsOnlyRangesInside) {
    struct Case {
        std::size_t len, offset, count;
        bool inside;
    };
    // An offset plus count equal to the length is inside, even when both are zero; the max_size
    // cases would wrap if simply added and must still be rejected.
    const std::vector<Case> cases = {
        {16, 0, 16, true},        {16, 12, 4, true},
        {16, 16, 0, true},        {16, 13, 4, false},
        {16, 17, 0, false},       {0, 0, 0, true},
        {0, 0, 1, false},         {16, 8, max_size, false},
        {16, max_size, 2, false}, {max_size, max_size, 1, false},
    };
    for (const auto& c : cases) {
        const auto got = parse::check_range(c.len, c.offset, c.count, "sound_header");
        EXPECT_EQ(static_cast<bool>(got), c.inside) << c.len << " " << c.offset << " " << c.count;
        if (!got) {
            EXPECT_EQ(got.error().kind(), vek_music::Error::Kind::OutOfRange);
            EXPECT_EQ(got.error().label(), "sound_header");
            EXPECT_EQ(got.error().values()[0], c.offset);
            EXPECT_EQ(got.error().values()[1], c.len);
        }
    }
}

TEST(MusicParse, ReadsInBothByteOrders) {
    const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // read_u16 and read_u32 read big-endian and read_u32_le little-endian, so bytes 34 56 78 9A
    // give 0x3456789A.
    EXPECT_EQ(parse::read_u16(bytes, 0), 0x1234);
    EXPECT_EQ(parse::read_u16(bytes, 3), 0x789A);
    EXPECT_EQ(parse::read_u32(bytes, 1), 0x3456789Au);
    EXPECT_EQ(parse::read_u32_le(bytes, 0), 0x78563412u);
}

TEST(MusicParse, ReadingPastTheEndIsABrokenInvariant) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    EXPECT_THROW((void)parse::read_u16(bytes, 3), vek::InternalFailure);
    EXPECT_THROW((void)parse::read_u32(bytes, 1), vek::InternalFailure);
    EXPECT_THROW((void)parse::read_u32_le(bytes, max_size), vek::InternalFailure);
}

} // namespace
