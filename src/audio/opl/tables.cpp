/*
 * Builds the two computed lookup tables once per process and implements the rate, attack and
 * key-scale helpers that the operators call each frame. T() runs the build under a one-time flag,
 * so the first caller pays for it and every later read needs no lock. The rate helpers are pure
 * functions of an effective rate and the caller's counter.
 */
#include "audio/opl/tables.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace opl_audio::tables {

namespace {

// Rounds half away from zero and clamps into the u16 range.
std::uint16_t round_to_u16(double v) {
    // Rounding before the clamp keeps out-of-range values at 0 or 65535 instead of letting the
    // cast wrap them.
    return static_cast<std::uint16_t>(std::clamp(std::round(v), 0.0, 65535.0));
}

} // namespace

Tables Tables::build() {
    Tables t;
    for (std::size_t i = 0; i < 256; ++i) {
        const double x = static_cast<double>(i);
        // The half-step offset keeps the sine above zero, so log2 stays finite: i = 0 gives about
        // 2137, and i = 255 rounds to 0.
        t.logsin[i] = round_to_u16(-256.0 * std::log2(std::sin((x + 0.5) * std::numbers::pi / 512.0)));
        // i = 255 gives about 1018, which attenuation_to_amplitude turns into its peak of 1018 × 2
        // + 2048 = 4084.
        t.exp[i] = round_to_u16((std::exp2(x / 256.0) - 1.0) * 1024.0);
    }
    return t;
}

namespace table {

namespace {
std::once_flag built;
// Never destroyed: it has no destructor to run and lives as long as the process.
Tables storage;
} // namespace

const Tables& T() {
    // The build assigns storage inside the guarded call, so every caller returning from call_once
    // sees the finished tables.
    std::call_once(built, [] { storage = Tables::build(); });
    return storage;
}

} // namespace table

// The mask lets callers pass raw phase bits, with any index wrapping into the 256 entries.
std::uint16_t logsin(std::uint32_t index) { return table::T().logsin[index & 0xFF]; }

std::uint32_t attenuation_to_amplitude(std::uint32_t attenuation) {
    return table::T().attenuation_to_amplitude(attenuation);
}

std::uint8_t effective_rate(std::uint8_t rate, std::uint8_t key_code, bool key_scale_rate) {
    if (rate == 0) return 0;
    // For example, rate 15 with key code 15 gives 75 with key-scale-rate, clamped to 63; without
    // it, 60 + 3 = 63. Rate 4 with key code 8 and no key-scale-rate gives 18.
    const unsigned r = 4u * rate + (key_scale_rate ? key_code : key_code / 4u);
    return static_cast<std::uint8_t>(std::min(r, 63u));
}

std::uint16_t decay_increment(std::uint8_t rate, std::uint32_t counter) {
    if (rate == 0) return 0;
    const auto& pattern = increment_patterns[rate & 3];
    // The shift (R / 4 + 4) & 15 is 0 for rate 48 and 3 for rate 60, so the fastest rates add up
    // to 8 per step.
    if (rate >= 48) return static_cast<std::uint16_t>(pattern[counter & 7] << (((rate / 4) + 4) & 15));
    // Rate 20 gives s = 7: a step only on every 128th counter value, taking the pattern entry
    // (counter >> 7) & 7.
    const unsigned s = 12u - rate / 4u;
    if ((counter & ((1u << s) - 1)) != 0) return 0;
    return pattern[(counter >> s) & 7];
}

std::uint16_t attack_decrement(std::uint8_t rate, std::uint32_t counter, std::uint16_t envelope) {
    if (rate == 0) return 0;
    // Above 59 the whole attenuation is removed at once, so the attack reaches 0 in one step.
    if (rate > 59) return envelope;
    const std::uint32_t step = decay_increment(rate, counter);
    if (step == 0) return 0;
    // The step scales with the current attenuation and is capped at it, so the envelope never goes
    // below 0: from 511 with step 1 it drops by 128, to 383.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(envelope, step * (envelope / 4u + 1u)));
}

std::uint16_t ksl_base(std::uint16_t fnum, std::uint8_t block) {
    // For example fnum 512 (row 8, 56) with block 4 gives 224 - 128 = 96; low rows in low blocks
    // go negative and are clamped to 0.
    const int v = ksl_base_table[(fnum >> 6) & 15] * 4 - (8 - (block & 7)) * 32;
    return static_cast<std::uint16_t>(std::max(v, 0));
}

} // namespace opl_audio::tables
