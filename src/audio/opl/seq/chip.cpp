/*
 * Holds the behaviour shared by both chips. It looks up channels with a bounds check, derives
 * tremolo and vibrato values from the two LFO counters, advances those counters each frame, and
 * turns a channel sum into a clamped output sample.
 */
#include "audio/opl/seq/chip.h"

#include <algorithm>

#include "support/internal_failure.h"

namespace opl_audio {

namespace {

// The tremolo triangle spans 13440 frames, the vibrato cycle 8192.
constexpr std::uint32_t am_period = 13440;
// Masking with 0x1FFF (8191) wraps the counter at 8192, as the modulo does for am_period.
constexpr std::uint32_t pm_mask = 0x1FFF;

} // namespace

Channel& Chip::channel(std::size_t index) {
    const auto all = all_channels();
    vek::ensure(index < all.size(), "OPL channel index out of range");
    return all[index];
}

const Channel& Chip::channel(std::size_t index) const {
    const auto all = all_channels();
    vek::ensure(index < all.size(), "OPL channel index out of range");
    return all[index];
}

Chip::Lfo Chip::lfo(std::uint32_t am_counter, std::uint32_t pm_counter) {
    const std::uint32_t x = am_counter >> 6;
    // x runs from 0 to 209 (13439 >> 6). The triangle rises 0..104 and falls back from 104 at x
    // 105 to 0 at x 209. Shifted by 4, tremolo runs 0..6; vibrato steps through 0..7, one step
    // every 1024 frames.
    const std::uint32_t triangle = x < 105 ? x : 209 - x;
    return {static_cast<std::uint16_t>(triangle >> 4), static_cast<std::uint8_t>((pm_counter >> 10) & 7)};
}

void Chip::advance_lfo(std::uint32_t& am_counter, std::uint32_t& pm_counter) {
    am_counter = (am_counter + 1) % am_period;
    pm_counter = (pm_counter + 1) & pm_mask;
}

float Chip::output(std::int32_t sum, float gain) {
    // The sum is clamped before the gain and again after it. A sum of 40000 gives 1.22, clamped to
    // 1.0; a gain of 0.5 then gives 0.5.
    const float scaled = std::clamp(static_cast<float>(sum) * (1.0f / 32768.0f), -1.0f, 1.0f);
    return std::clamp(scaled * gain, -1.0f, 1.0f);
}

} // namespace opl_audio
