/*
 * Tests the OPL lookup tables and the envelope helpers that read them: the log-sine and exponent
 * tables, attenuation to amplitude, the effective rate with key scaling, decay and attack steps
 * picked by a counter from the increment pattern rows, and the key-scale level base. The last test
 * makes the first call from eight threads at once and checks that all get one fully built table.
 */
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/opl/tables.h"

namespace {

namespace t = opl_audio::tables;

TEST(OplTables, BuiltValues) {
    const auto& tables = t::table::T();
    // The first values of -256 × log2(sin((i + 0.5) π / 512)) and (2^(i/256) - 1) × 1024.
    EXPECT_EQ(tables.logsin[0], 2137);
    EXPECT_EQ(tables.logsin[1], 1731);
    EXPECT_EQ(tables.logsin[2], 1543);
    EXPECT_EQ(tables.exp[0], 0);
    EXPECT_EQ(tables.exp[1], 3);
    EXPECT_EQ(tables.exp[255], 1018);
    // The logarithm falls to 0 from index 248 on and never rises on the way.
    EXPECT_EQ(tables.logsin[247], 1);
    for (std::size_t i = 248; i < 256; ++i)
        EXPECT_EQ(tables.logsin[i], 0) << i;
    // Each entry is compared with the one before, so equal neighbours pass: logsin may stay flat
    // while it falls, and exp may stay flat while it rises.
    for (std::size_t i = 1; i < 256; ++i) {
        EXPECT_LE(tables.logsin[i], tables.logsin[i - 1]) << i;
        EXPECT_GE(tables.exp[i], tables.exp[i - 1]) << i;
    }
    // 0x100 + 1 is 257, which reads entry 1 once the index is taken modulo 256.
    EXPECT_EQ(t::logsin(0x100 + 1), 1731) << "the index wraps at 256";
}

TEST(OplTables, AttenuationToAmplitude) {
    // The values fit 4084 halved once per 256 units, with the low byte giving a fraction: 3071 is
    // 11 halvings and a bit, leaving 1, while from 3072 twelve halvings of 4084 leave 0.
    EXPECT_EQ(t::attenuation_to_amplitude(0), 4084u);
    EXPECT_EQ(t::attenuation_to_amplitude(256), 2042u) << "256 units halve the amplitude";
    EXPECT_EQ(t::attenuation_to_amplitude(48), 3588u);
    EXPECT_EQ(t::attenuation_to_amplitude(2137), 12u);
    EXPECT_EQ(t::attenuation_to_amplitude(3071), 1u);
    for (std::uint32_t a : {3072u, 4000u, 7935u, 7936u, 0x10000u, 0xFFFFFFFFu})
        EXPECT_EQ(t::attenuation_to_amplitude(a), 0u) << a;
    for (std::uint32_t a = 1; a < 3100; ++a)
        ASSERT_LE(t::attenuation_to_amplitude(a), t::attenuation_to_amplitude(a - 1)) << a;
}

TEST(OplTables, EffectiveRate) {
    struct Case {
        std::uint8_t rate, code;
        bool ksr;
        std::uint8_t expected;
    };
    // The cases fit rate × 4 plus the whole key code with ksr or its top two bits without, capped
    // at 63, with rate 0 kept at 0: 14 × 4 + 9 = 65 caps to 63, while 56 + (9 >> 2) = 58.
    const std::vector<Case> cases = {
        {15, 15, true, 63}, {15, 15, false, 63}, {1, 0, false, 4},  {0, 15, true, 0},
        {1, 15, false, 7},  {1, 15, true, 19},   {14, 9, true, 63}, {14, 9, false, 58},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t::effective_rate(c.rate, c.code, c.ksr), c.expected)
            << int{c.rate} << " " << int{c.code} << " " << c.ksr;
}

TEST(OplTables, DecayIncrement) {
    // Rate 4 steps once in 2048 counts, walking through pattern row 0.
    for (std::uint32_t counter = 0; counter < 8 * 2048 + 5; ++counter) {
        const std::uint16_t expected =
            counter % 2048 == 0 ? t::increment_patterns[0][(counter / 2048) % 8] : 0;
        ASSERT_EQ(t::decay_increment(4, counter), expected) << counter;
    }
    // Rate 47: step every second count with row 3.
    EXPECT_EQ(t::decay_increment(47, 1), 0);
    EXPECT_EQ(t::decay_increment(47, 2), 1);
    EXPECT_EQ(t::decay_increment(47, 14), 0) << "row 3, step 7";
    // From rate 48 each count steps, the rate's low two bits pick the row, and every four rates
    // double the increment: 53 is row 1 times 2 and 63 is row 3 times 8.
    for (std::uint32_t counter = 0; counter < 16; ++counter) {
        EXPECT_EQ(t::decay_increment(63, counter), t::increment_patterns[3][counter & 7] * 8) << counter;
        EXPECT_EQ(t::decay_increment(48, counter), t::increment_patterns[0][counter & 7]) << counter;
        EXPECT_EQ(t::decay_increment(53, counter), t::increment_patterns[1][counter & 7] * 2) << counter;
        EXPECT_EQ(t::decay_increment(0, counter), 0) << counter;
    }
}

TEST(OplTables, AttackDecrement) {
    EXPECT_EQ(t::attack_decrement(60, 7, 300), 300);
    EXPECT_EQ(t::attack_decrement(63, 0, 511), 511);
    EXPECT_EQ(t::attack_decrement(0, 0, 300), 0);
    // Rate 59 at counter 0: increment 4 (row 3 shifted by 2), times 300 / 4 + 1.
    EXPECT_EQ(t::attack_decrement(59, 0, 300), 300) << "capped at the attenuation";
    EXPECT_EQ(t::attack_decrement(59, 0, 3), 3);
    // Rate 48 at counter 0 has increment 1, so the step is 40 / 4 + 1 = 11.
    EXPECT_EQ(t::attack_decrement(48, 0, 40), 11);
    EXPECT_EQ(t::attack_decrement(48, 1, 40), 0) << "row 0 does not step at odd counts";
    // Counter 4096 is step 2 of row 0 at rate 4, with increment 1: 400 / 4 + 1 = 101; counter 2047
    // is not on a 2048 boundary.
    EXPECT_EQ(t::attack_decrement(4, 4096, 400), 101);
    EXPECT_EQ(t::attack_decrement(4, 2048, 400), 0) << "row 0, step 1";
    EXPECT_EQ(t::attack_decrement(4, 2047, 400), 0);
}

TEST(OplTables, KslBase) {
    // Each block below 7 takes 32 off the top value: block 4 gives 224 - 3 × 32 = 128, and block 0
    // ends at 0.
    EXPECT_EQ(t::ksl_base(0x3FF, 7), 224);
    EXPECT_EQ(t::ksl_base(0x3FF, 0), 0);
    EXPECT_EQ(t::ksl_base(0x3FF, 4), 128);
    EXPECT_EQ(t::ksl_base(0x040, 7), 96) << "top bits 1: 32 × 4 - 32";
    EXPECT_EQ(t::ksl_base(0x03F, 7), 0);
    EXPECT_EQ(t::ksl_base(0x3FF, 15), 224) << "only three bits of block count";
}

// The first use happens on eight threads at once (each test runs in its own
// process): all must see the same, fully built tables.
TEST(OplTables, EightThreadsBuildOnce) {
    constexpr std::size_t n = 8;
    // The barrier holds every thread until all eight arrive, so their first calls overlap.
    std::barrier start(static_cast<std::ptrdiff_t>(n));
    std::array<const t::Tables*, n> seen{};
    std::array<std::uint32_t, n> amplitude{};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            amplitude[i] = t::attenuation_to_amplitude(0);
            seen[i] = &t::table::T();
        });
    for (auto& th : threads)
        th.join();
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(amplitude[i], 4084u);
    }
    EXPECT_EQ(seen[0]->logsin[0], 2137);
    EXPECT_EQ(seen[0]->exp[255], 1018);
}

} // namespace
