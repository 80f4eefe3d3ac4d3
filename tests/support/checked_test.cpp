/*
 * Tests the overflow-checked arithmetic and narrowing of support/checked.h, and range_fits.
 */
#include "support/checked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(Checked, DetectsOverflow) {
    constexpr auto max32 = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(vek::checked_add<std::uint32_t>(max32 - 1, 1), max32);
    EXPECT_FALSE(vek::checked_add<std::uint32_t>(max32, 1));
    EXPECT_FALSE(vek::checked_sub<std::uint32_t>(0, 1));
    // max / 2 + 1 doubled is max + 1, one past what size_t holds.
    EXPECT_FALSE(vek::checked_mul<std::size_t>(std::numeric_limits<std::size_t>::max() / 2 + 1, 2));
    EXPECT_THROW(vek::add_or_fail<std::uint16_t>(0xFFFF, 1), vek::InternalFailure);
    EXPECT_THROW(vek::narrow_or_fail<std::uint8_t>(256), vek::InternalFailure);
    EXPECT_EQ(vek::narrow_or_fail<std::uint8_t>(255), 255);
}

// range_fits holds when the first two arguments sum to at most the third. A sum that wraps, as in
// the last row, must not count as fitting.
TEST(Checked, RangeFits) {
    EXPECT_TRUE(vek::range_fits(0, 10, 10));
    EXPECT_TRUE(vek::range_fits(10, 0, 10));
    EXPECT_FALSE(vek::range_fits(11, 0, 10));
    EXPECT_FALSE(vek::range_fits(5, 6, 10));
    EXPECT_FALSE(vek::range_fits(1, std::numeric_limits<std::size_t>::max(), 10));
}

} // namespace
