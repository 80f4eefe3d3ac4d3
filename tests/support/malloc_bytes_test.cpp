/*
 * Tests vek::MallocBytes as a growable byte block. extend appends room and returns where the new
 * bytes go, reserve and shrink_to_fit set the capacity, and a move leaves the source empty with
 * null data. release hands the block to the caller, and a size past the address space throws
 * vek::InternalFailure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "support/internal_failure.h"
#include "support/malloc_bytes.h"

namespace {

std::vector<std::uint8_t> contents(const vek::MallocBytes& b) {
    return std::vector<std::uint8_t>(b.data(), b.data() + b.size());
}

TEST(MallocBytes, GrowsKeepingItsBytes) {
    vek::MallocBytes b;
    std::vector<std::uint8_t> expected;
    for (std::uint8_t round = 0; round < 40; ++round) {
        // Sizes grow by 37 each round (1, 38, 75, ...), 28900 bytes over 40 rounds, so the block
        // must keep earlier bytes across several regrowths.
        const std::size_t n = 1u + round * 37u;
        std::uint8_t* at = b.extend(n);
        for (std::size_t i = 0; i < n; ++i) {
            at[i] = static_cast<std::uint8_t>(round + i);
            expected.push_back(static_cast<std::uint8_t>(round + i));
        }
        ASSERT_GE(b.capacity(), b.size());
    }
    EXPECT_EQ(contents(b), expected);
    b.shrink_to_fit();
    EXPECT_EQ(b.capacity(), b.size());
    EXPECT_EQ(contents(b), expected);
}

TEST(MallocBytes, ReserveAvoidsGrowing) {
    vek::MallocBytes b;
    b.reserve(1000);
    const std::uint8_t* block = b.data();
    b.extend(600);
    b.extend(400);
    // Reserving exactly the final 1000 bytes means neither extend moves the block.
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.size(), 1000u);
}

TEST(MallocBytes, MovesAndHandsOverItsBlock) {
    vek::MallocBytes a;
    a.extend(5)[4] = 42;
    vek::MallocBytes b = std::move(a);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b.data()[4], 42);
    std::uint8_t* block = b.release();
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(block[4], 42);
    // The caller now owns the block and frees it with std::free.
    std::free(block);
}

TEST(MallocBytes, ASizeBeyondTheAddressSpaceIsABrokenInvariant) {
    vek::MallocBytes b;
    b.extend(16);
    // 16 plus SIZE_MAX overflows size_t, and extend must throw rather than wrap around to a small
    // size.
    EXPECT_THROW(b.extend(std::numeric_limits<std::size_t>::max()), vek::InternalFailure);
}

} // namespace
