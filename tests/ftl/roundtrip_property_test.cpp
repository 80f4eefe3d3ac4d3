// Structures whose payloads follow the table in table order with nothing
// between or behind them write back exactly; a trailing byte, a gap or
// payloads in another order never do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "convert/convert.h"
#include "ftl/ftl.h"
#include "support/ftl_builder.h"

namespace {

namespace fx = vek_fixtures::ftl;
using Bytes = std::vector<std::uint8_t>;

// Random hunks of random types; every payload starts with its own index so
// that no two can be swapped unnoticed.
std::vector<fx::HunkSpec> random_hunks(std::mt19937& rng) {
    const std::size_t n = 2 + rng() % 6;
    std::vector<fx::HunkSpec> hunks;
    for (std::size_t i = 0; i < n; ++i) {
        fx::HunkSpec h;
        h.type = static_cast<std::uint16_t>(rng() % 4 == 0 ? rng() : 0x10 + rng() % 3);
        h.unknown = static_cast<std::uint16_t>(rng());
        h.payload.resize(1 + rng() % 64);
        for (auto& b : h.payload)
            b = static_cast<std::uint8_t>(rng());
        h.payload[0] = static_cast<std::uint8_t>(i);
        hunks.push_back(std::move(h));
    }
    return hunks;
}

bool verdict(const Bytes& input) {
    auto v = vek_convert::ftl_roundtrip_ok(input);
    if (!v) ADD_FAILURE() << v.error().message();
    return v && *v;
}

TEST(FtlRoundtripProperty, TableOrderRoundTripsAndNothingElseDoes) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 300; ++round) {
        const auto hunks = random_hunks(rng);
        fx::HeaderFields header;
        if (round % 2 == 1) header.checksum = static_cast<std::uint16_t>(rng()); // stored as it is

        const Bytes exact = fx::assemble(header, hunks);
        ASSERT_TRUE(verdict(exact)) << "round " << round;
        auto ftl = vek_ftl::Ftl::parse(exact);
        ASSERT_TRUE(ftl);
        EXPECT_EQ(ftl->to_bytes(), exact);
        for (std::size_t i = 0; i < hunks.size(); ++i) {
            const auto& p = ftl->payloads()[i];
            EXPECT_EQ(Bytes(p.begin(), p.end()), hunks[i].payload);
        }

        EXPECT_FALSE(verdict(fx::assemble(header, hunks, {{}, 0, 1 + rng() % 3})))
            << "trailing, round " << round;
        EXPECT_FALSE(verdict(fx::assemble(header, hunks, {{}, 1 + rng() % 3, 0}))) << "gap, round " << round;
        std::vector<std::size_t> order(hunks.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const std::size_t a = rng() % order.size();
        const std::size_t b = (a + 1 + rng() % (order.size() - 1)) % order.size();
        std::swap(order[a], order[b]);
        EXPECT_FALSE(verdict(fx::assemble(header, hunks, {order, 0, 0}))) << "swapped, round " << round;
    }
}

TEST(FtlRoundtripProperty, ModulesRoundTrip) {
    const auto m = fx::sample_module();
    EXPECT_TRUE(verdict(fx::build_module(m)));
    EXPECT_FALSE(verdict(fx::build_module(m, {{1, 0, 2}, 0, 0})));
}

} // namespace
