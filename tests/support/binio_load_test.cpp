/*
 * Tests the bounds-checked loads of support/binio/load.h over a five-byte list. Fixed-width and
 * variable-width unsigned loads return nothing when any byte lies past the end. The _or_fail forms
 * instead throw vek::InternalFailure carrying the caller's text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "support/binio/load.h"

namespace {

using vek_binio::Endian;

// Offsets near the top of size_t check that offset plus width does not wrap round into the list.
constexpr std::size_t max_size = std::numeric_limits<std::size_t>::max();
const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A};

TEST(BinioLoad, LoadsAWordOnlyWhenAllItsBytesAreThere) {
    struct Case {
        std::size_t offset;
        Endian endian;
        std::optional<std::uint16_t> u16;
        std::optional<std::uint32_t> u32;
    };
    // Offset 3 still fits a 16-bit word (bytes 3 and 4) but not a 32-bit one. Offset 5 is the end,
    // so nothing of either width fits there.
    const std::vector<Case> cases = {
        {0, Endian::Big, 0x1234, 0x12345678u},
        {0, Endian::Little, 0x3412, 0x78563412u},
        {1, Endian::Big, 0x3456, 0x3456789Au},
        {1, Endian::Little, 0x5634, 0x9A785634u},
        {3, Endian::Big, 0x789A, std::nullopt},
        {4, Endian::Big, std::nullopt, std::nullopt},
        {5, Endian::Little, std::nullopt, std::nullopt},
        {max_size, Endian::Big, std::nullopt, std::nullopt},
        {max_size - 1, Endian::Little, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vek_binio::load_at<std::uint16_t>(bytes, c.offset, c.endian), c.u16) << c.offset;
        EXPECT_EQ(vek_binio::load_at<std::uint32_t>(bytes, c.offset, c.endian), c.u32) << c.offset;
    }
}

TEST(BinioLoad, LoadsAnUnsignedOfAnyWidthUpTo32Bits) {
    struct Case {
        std::size_t offset, width;
        Endian endian;
        std::optional<std::uint32_t> want;
    };
    // Width 0 yields 0 at any offset up to the end (5) and nothing beyond it. Width 3 from offset
    // 3 would need byte 5, which does not exist.
    const std::vector<Case> cases = {
        {0, 0, Endian::Big, 0u},           {5, 0, Endian::Big, 0u},
        {6, 0, Endian::Big, std::nullopt}, {4, 1, Endian::Little, 0x9Au},
        {0, 2, Endian::Big, 0x1234u},      {2, 3, Endian::Big, 0x56789Au},
        {2, 3, Endian::Little, 0x9A7856u}, {1, 4, Endian::Big, 0x3456789Au},
        {3, 3, Endian::Big, std::nullopt}, {max_size, 3, Endian::Big, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vek_binio::load_uint_at(bytes, c.offset, c.width, c.endian), c.want)
            << c.offset << " " << c.width;
}

TEST(BinioLoad, LoadPastTheEndOfACheckedRangeFailsWithTheCallersText) {
    EXPECT_EQ(vek_binio::load_or_fail<std::uint16_t>(bytes, 3, Endian::Big, "unused"), 0x789A);
    EXPECT_EQ(vek_binio::load_uint_or_fail(bytes, 2, 3, Endian::Big, "unused"), 0x56789Au);
    try {
        (void)vek_binio::load_or_fail<std::uint32_t>(bytes, 2, Endian::Big, "word past its view");
        FAIL() << "no failure";
    } catch (const vek::InternalFailure& e) {
        EXPECT_STREQ(e.what(), "word past its view");
    }
    try {
        (void)vek_binio::load_uint_or_fail(bytes, 4, 2, Endian::Big, "tempo past its body");
        FAIL() << "no failure";
    } catch (const vek::InternalFailure& e) {
        EXPECT_STREQ(e.what(), "tempo past its body");
    }
    // A width over four bytes throws even though all five bytes are present.
    EXPECT_THROW((void)vek_binio::load_uint_at(bytes, 0, 5, Endian::Big), vek::InternalFailure);
}

} // namespace
