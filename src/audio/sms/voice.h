// One sounding note: an instrument's 8-bit samples played at a step per output
// sample, looping while held, then released through a countdown, a wait for
// the next zero crossing and a halving fade.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "audio/sms/amp.h"

namespace sms_audio {

// Where a voice is in its life: held, counting down its release, waiting for
// a zero crossing (at most `countdown` samples), or fading out from `level`.
struct VoiceState {
    enum class Phase : std::uint8_t { Sustain, Release, ZeroCross, Fade };

    Phase phase = Phase::Sustain;
    std::uint32_t countdown = 0;
    float level = 0.0f;

    static VoiceState sustain() { return {}; }
    static VoiceState release(std::uint32_t countdown) { return {Phase::Release, countdown, 0.0f}; }
    static VoiceState zero_cross(std::uint32_t countdown) { return {Phase::ZeroCross, countdown, 0.0f}; }
    static VoiceState fade(float level) { return {Phase::Fade, 0, level}; }

    bool operator==(const VoiceState&) const = default;
};

struct Voice {
    VoiceState state;
    // The instrument's sample bytes; the bank that owns them outlives the voice.
    std::span<const std::uint8_t> samples;
    AmpTable::Row amp_row{};
    // The loop in sample indices; no loop unless loop_end exceeds loop_start.
    std::uint64_t loop_start = 0;
    std::uint64_t loop_end = 0;
    // Source samples advanced per output sample.
    double step = 0.0;
    double position = 0.0;
    // Length of the release countdown in output samples; 0 means none.
    std::uint32_t release = 0;
    // The previous output value.
    float last = 0.0f;
    bool interpolate = false;
    // The voice has ended; the mixer drops it at the next frame.
    bool done = false;

    // The next output value, or nothing once the voice has nothing more to
    // play. Defined below: the mixer calls it once per voice and sample.
    std::optional<float> next_sample();
    // Starts the release of a sustaining voice; any other voice is left alone.
    void note_off();
    bool is_releasing() const { return state.phase != VoiceState::Phase::Sustain; }
    bool has_loop() const { return loop_end > loop_start; }

private:
    float level_at(std::uint64_t index) const {
        return (static_cast<float>(amp_row[samples[index]]) - 128.0f) / 128.0f;
    }
    std::uint32_t zero_cross_countdown() const;
    // The state after a sample s played outside Sustain and Fade.
    void advance_release(float s);
    void wrap_into_loop();
};

namespace detail {

// The integer part of a source position, saturating: NaN and negative values
// are 0, values beyond the 64-bit range its largest value.
inline std::uint64_t whole_part(double position) {
    if (!(position > 0.0)) return 0;
    if (position >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(position);
}

} // namespace detail

inline std::optional<float> Voice::next_sample() {
    if (done) return std::nullopt;
    if (state.phase == VoiceState::Phase::Fade) {
        const float level = state.level;
        const float half = 0.5f * level;
        if (std::fabs(half) < 1.0f / 256.0f) {
            done = true;
        } else {
            state = VoiceState::fade(half);
        }
        return level;
    }
    const std::uint64_t i = detail::whole_part(position);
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
    if (state.phase != VoiceState::Phase::Sustain) advance_release(s);
    last = s;
    position += step;
    if (has_loop()) {
        if (position >= static_cast<double>(loop_end)) wrap_into_loop();
    } else if (detail::whole_part(position) >= samples.size()) {
        done = true;
    }
    return s;
}

} // namespace sms_audio
