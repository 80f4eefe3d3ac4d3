#include "audio/sms/voice.h"

#include <cmath>
#include <limits>

namespace sms_audio {

namespace {

using Phase = VoiceState::Phase;

std::uint32_t saturate_u32(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Beyond this many whole loop lengths a position is wrapped with one remainder.
constexpr int max_loop_subtractions = 16;

} // namespace

// How long a released voice waits for a zero crossing: one loop cycle (or the
// whole sample without a loop) in output samples.
std::uint32_t Voice::zero_cross_countdown() const {
    std::uint64_t k = has_loop() ? loop_end - loop_start : samples.size();
    if (k == 0) k = 1;
    if (step > 0.0) return saturate_u32(std::ceil(static_cast<double>(k) / step));
    return k > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(k);
}

void Voice::advance_release(float s) {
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

void Voice::note_off() {
    if (state.phase != Phase::Sustain) return;
    state = release != 0 ? VoiceState::release(release) : VoiceState::zero_cross(zero_cross_countdown());
}

} // namespace sms_audio
