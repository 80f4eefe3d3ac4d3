/*
 * Checks vek::Result through half, which returns v / 2 for even input and the error "odd"
 * otherwise. Asking a Result for the alternative it does not hold throws InternalFailure, for
 * Result<void> as well as for a value type.
 */
#include "support/result.h"

#include <gtest/gtest.h>

#include <string>

namespace {

vek::Result<int, std::string> half(int v) {
    if (v % 2 != 0) return vek::unexpected(std::string("odd"));
    return v / 2;
}

TEST(Result, HoldsValueOrError) {
    auto ok = half(8);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 4);
    auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "odd");
    EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, WrongAlternativeIsAnInternalFailure) {
    auto ok = half(2);
    auto bad = half(1);
    EXPECT_THROW((void)ok.error(), vek::InternalFailure);
    EXPECT_THROW((void)bad.value(), vek::InternalFailure);
    // A default-constructed Result<void> holds success.
    vek::Result<void, std::string> fine;
    EXPECT_TRUE(fine);
    EXPECT_THROW((void)fine.error(), vek::InternalFailure);
    vek::Result<void, std::string> failed = vek::unexpected(std::string("x"));
    EXPECT_THROW(failed.value(), vek::InternalFailure);
}

} // namespace
