// The archive of builder-made bytes, for tests whose subject comes after
// parsing: a parse failure is reported as the test's failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/archive.h"

namespace vek_graphics_tests {

inline vek_graphics::Archive parsed(const std::vector<std::uint8_t>& input) {
    auto archive = vek_graphics::Archive::parse(input);
    EXPECT_TRUE(archive) << archive.error().message();
    return std::move(*archive);
}

} // namespace vek_graphics_tests
