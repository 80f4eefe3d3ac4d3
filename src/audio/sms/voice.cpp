#include "audio/sms/voice.h"

#include <cmath>
#include <limits>

namespace sms_audio {

namespace {

using Phase = VoiceState::Phase;

// The integer part of a source position, saturating: NaN and negative values
// are 0, values beyond the 64-bit range its largest value.
std::uint64_t whole_part(double position) {
    if (!(position > 0.0)) return 0;
    if (position >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(position);
}

std::uint32_t saturate_u32(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Beyond this many whole loop lengths a position is wrapped with one remainder.
constexpr int max_loop_subtractions = 16;

} // namespace

float Voice::level_at(std::uint64_t index) const {
    return (static_cast<float>(amp_row[samples[index]]) - 128.0f) / 128.0f;
}

// How long a released voice waits for a zero crossing: one loop cycle (or the
// whole sample without a loop) in output samples.
std::uint32_t Voice::zero_cross_countdown() const {
    std::uint64_t k = has_loop() ? loop_end - loop_start : samples.size();
    if (k == 0) k = 1;
    if (step > 0.0) return saturate_u32(std::ceil(static_cast<double>(k) / step));
    return k > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(k);
}

void Voice::advance_state(float s) {
    switch (state.phase) {
    case Phase::Sustain:
    case Phase::Fade:
        break;
    case Phase::Release:
        state = state.countdown >= 2 ? VoiceState::release(state.countdown - 1)
                                     : VoiceState::zero_cross(zero_cross_countdown());
        break;
    case Phase::ZeroCross:
        if (s == 0.0f || state.countdown == 0 || last * s < 0.0f) {
            state = VoiceState::fade(0.5f * s);
        } else {
            state = VoiceState::zero_cross(state.countdown - 1);
        }
        break;
    }
}

void Voice::wrap_into_loop() {
    const double end = static_cast<double>(loop_end);
    const double length = static_cast<double>(loop_end - loop_start);
    for (int i = 0; i < max_loop_subtractions && position >= end; ++i)
        position -= length;
    if (position >= end) {
        // A step of many loop lengths: take the remainder at once.
        const double start = static_cast<double>(loop_start);
        position = start + std::fmod(position - start, length);
        if (!(position < end)) position = start;
    }
}

std::optional<float> Voice::next_sample() {
    if (done) return std::nullopt;
    if (state.phase == Phase::Fade) {
        const float level = state.level;
        const float half = 0.5f * level;
        if (std::fabs(half) < 1.0f / 256.0f) {
            done = true;
        } else {
            state = VoiceState::fade(half);
        }
        return level;
    }
    const std::uint64_t i = whole_part(position);
    if (i >= samples.size()) {
        done = true;
        return std::nullopt;
    }
    float s = level_at(i);
    if (interpolate) {
        const auto f = static_cast<float>(position - static_cast<double>(i));
        float next = s;
        if (has_loop() && i + 1 == loop_end) {
            if (loop_start < samples.size()) next = level_at(loop_start);
        } else if (i + 1 < samples.size()) {
            next = level_at(i + 1);
        }
        s = s + (next - s) * f;
    }
    advance_state(s);
    last = s;
    position += step;
    if (has_loop()) {
        if (position >= static_cast<double>(loop_end)) wrap_into_loop();
    } else if (whole_part(position) >= samples.size()) {
        done = true;
    }
    return s;
}

void Voice::note_off() {
    if (state.phase != Phase::Sustain) return;
    state = release != 0 ? VoiceState::release(release) : VoiceState::zero_cross(zero_cross_countdown());
}

} // namespace sms_audio
