// The sounding voices of the synthesizer: which voice a new note gets under
// the voice limit, note-offs by channel and note, and the sum of all voices as
// one output sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio/sms/voice.h"

namespace sms_audio {

// The identity under which a voice was added.
struct VoiceId {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t program = 0;

    bool operator==(const VoiceId&) const = default;
};

struct MixerSlot {
    Voice voice;
    VoiceId id;
    // The instrument's retrigger_replaces when the voice was added.
    bool replace = false;
    // Left over from an earlier pass of a looping song: a new note may take it.
    bool stale = false;
};

class Mixer {
public:
    // Sets the policy; a threshold of 0 becomes 1. max_voices 0 means no limit.
    void set_policy(std::uint8_t max_voices, std::uint8_t voice_threshold, bool steal_releasing);

    // Gives the voice a slot: the slot of a matching voice it replaces, a
    // releasing voice it steals, or a new slot; beyond the limit with nothing
    // to take, the note is dropped.
    void add(std::uint8_t channel, std::uint8_t note, std::uint8_t program, bool replace, const Voice& voice);
    // Releases the sustaining voices of that channel and note, whatever their program.
    void note_off(std::uint8_t channel, std::uint8_t note);
    // Releases every sustaining voice.
    void release_all();
    // Marks every voice as left over from an earlier pass; they keep sounding.
    void mark_all_stale();

    // The sum of every voice's next value times gain, clamped to -1 ... 1;
    // finished voices are dropped, the others keep their order.
    float next_frame(float gain);
    // The same value and, beside it, the value before clamping.
    std::pair<float, float> next_frame_diag(float gain);
    // Clears `ids` and appends the VoiceId of every slot in slot order.
    void fill_active_ids(std::vector<VoiceId>& ids) const;

    const std::vector<MixerSlot>& slots() const { return slots_; }
    bool empty() const { return slots_.empty(); }
    std::uint8_t max_voices() const { return max_voices_; }
    std::uint8_t voice_threshold() const { return voice_threshold_; }
    bool steal_releasing() const { return steal_releasing_; }

private:
    float sum_and_drop_finished();
    // Overwrites the first slot from the start whose voice is releasing; false when none is.
    bool take_first_releasing(const MixerSlot& incoming);

    std::vector<MixerSlot> slots_;
    std::uint8_t max_voices_ = 0;
    std::uint8_t voice_threshold_ = 1;
    bool steal_releasing_ = false;
};

// Clamps an output value to -1 ... 1; NaN (only from a NaN gain) becomes silence.
float clamp_output(float v);

} // namespace sms_audio
