/*
 * Tests the table that scales unsigned 8-bit samples about the centre 128 by a row from 0 to 127:
 * chosen cells read through both at() and row(), row 127 as the identity, and row 128 throwing
 * InternalFailure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/sms/amp.h"
#include "support/internal_failure.h"

namespace {

TEST(SmsAmpTable, ScalesAboutTheCentre) {
    const sms_audio::AmpTable table;
    struct Case {
        std::uint8_t row, sample, expected;
    };
    // Row 0 pulls every sample to 127 or 128, and row 1 sets them one step further out.
    const std::vector<Case> cases = {
        {64, 0, 63},     {64, 255, 192},  {64, 128, 128}, {0, 127, 127}, {0, 128, 128},
        {0, 0, 127},     {0, 255, 128},   {1, 0, 126},    {1, 255, 129}, {126, 0, 1},
        {126, 255, 254}, {100, 200, 185}, // 27 + floor(101 x 401 / 256) = 27 + 158
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.at(c.row, c.sample), c.expected) << int(c.row) << " " << int(c.sample);
        EXPECT_EQ(table.row(c.row)[c.sample], c.expected);
    }
    for (unsigned s = 0; s < 256; ++s)
        EXPECT_EQ(table.at(127, static_cast<std::uint8_t>(s)), s) << "row 127 is the identity";
}

TEST(SmsAmpTable, RowsBeyond127AreABrokenInvariant) {
    const sms_audio::AmpTable table;
    EXPECT_THROW((void)table.row(128), vek::InternalFailure);
}

} // namespace
