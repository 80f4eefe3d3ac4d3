// One sounding note: an instrument's 8-bit samples played at a step per output
// sample, looping while held, then released through a countdown, a wait for
// the next zero crossing and a halving fade.
#pragma once

#include <cstdint>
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

    // The next output value, or nothing once the voice has nothing more to play.
    std::optional<float> next_sample();
    // Starts the release of a sustaining voice; any other voice is left alone.
    void note_off();
    bool is_releasing() const { return state.phase != VoiceState::Phase::Sustain; }
    bool has_loop() const { return loop_end > loop_start; }

private:
    float level_at(std::uint64_t index) const;
    std::uint32_t zero_cross_countdown() const;
    void advance_state(float s);
    void wrap_into_loop();
};

} // namespace sms_audio
