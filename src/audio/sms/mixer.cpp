/*
 * Holds the sounding sample voices in slots tagged by channel, note and program. A new note reuses
 * a matching slot, steals a releasing voice, is dropped or is appended. Each frame sums every
 * voice's next sample, removes the finished ones, scales by the gain and clamps to ±1. A stale
 * mark lets a later note of the same identity take over a voice that still sustains, and a note
 * end clears the mark.
 */
#include "audio/sms/mixer.h"

#include <algorithm>
#include <cmath>

namespace sms_audio {

float clamp_output(float v) {
    // std::clamp passes NaN through because every comparison with it is false, so NaN is mapped to
    // silence first.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

void Mixer::set_policy(std::uint8_t max_voices, std::uint8_t voice_threshold, bool steal_releasing) {
    max_voices_ = max_voices;
    voice_threshold_ = voice_threshold == 0 ? 1 : voice_threshold;
    steal_releasing_ = steal_releasing;
}

bool Mixer::take_first_releasing(const MixerSlot& incoming) {
    // Slots keep their order of arrival, so this takes the oldest releasing voice.
    const auto it = std::find_if(slots_.begin(), slots_.end(),
                                 [](const MixerSlot& slot) { return slot.voice.is_releasing(); });
    if (it == slots_.end()) return false;
    *it = incoming;
    return true;
}

void Mixer::add(std::uint8_t channel, std::uint8_t note, std::uint8_t program, bool replace,
                const Voice& voice) {
    const MixerSlot incoming{voice, VoiceId{channel, note, program}, replace, false};
    // The same identity, searched from the end: with the replace flag the
    // nearest match, else the nearest one that no longer sustains or is stale.
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
        if (it->id != incoming.id) continue;
        if (replace || it->voice.is_releasing() || it->stale) {
            *it = incoming;
            return;
        }
    }
    // A limit of 0 means no limit and no stealing.
    if (max_voices_ != 0) {
        // For example, with a limit of 8 and a threshold of 6, six slots with one releasing voice
        // make the new note overwrite that voice instead of growing to seven.
        if (steal_releasing_ && slots_.size() >= voice_threshold_ && take_first_releasing(incoming)) return;
        if (slots_.size() >= max_voices_) {
            // Without a releasing voice to take, the note is dropped.
            take_first_releasing(incoming);
            return;
        }
    }
    slots_.push_back(incoming);
}

void Mixer::note_off(std::uint8_t channel, std::uint8_t note) {
    for (auto& slot : slots_) {
        // Only sustaining voices are ended, so a repeated note end does not restart a release. The
        // program is not compared: every program's voice on that channel and note is ended.
        if (slot.id.channel != channel || slot.id.note != note || slot.voice.is_releasing()) continue;
        slot.voice.note_off();
        slot.stale = false;
    }
}

void Mixer::release_all() {
    for (auto& slot : slots_) {
        if (slot.voice.is_releasing()) continue;
        slot.voice.note_off();
        slot.stale = false;
    }
}

void Mixer::mark_all_stale() {
    for (auto& slot : slots_)
        slot.stale = true;
}

float Mixer::sum_and_drop_finished() {
    float sum = 0.0f;
    bool any_done = false;
    for (auto& slot : slots_) {
        // A voice that answers no sample adds nothing, but its done flag is still read.
        if (const auto v = slot.voice.next_sample()) sum += *v;
        any_done = any_done || slot.voice.done;
    }
    // Voices end rarely: most samples have nothing to remove.
    if (any_done) std::erase_if(slots_, [](const MixerSlot& slot) { return slot.voice.done; });
    return sum;
}

float Mixer::next_frame(float gain) { return clamp_output(gain * sum_and_drop_finished()); }

std::pair<float, float> Mixer::next_frame_diag(float gain) {
    const float raw = gain * sum_and_drop_finished();
    // The raw sum is returned beside the clamped one, so a caller can see how far it overshot ±1.
    return {clamp_output(raw), raw};
}

void Mixer::fill_active_ids(std::vector<VoiceId>& ids) const {
    // The vector is cleared rather than replaced, so the caller's capacity is reused.
    ids.clear();
    for (const auto& slot : slots_)
        ids.push_back(slot.id);
}

} // namespace sms_audio
