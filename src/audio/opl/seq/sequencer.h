// The sequencer: plays the merged note events of an HMP song on an OPL2 or
// OPL3 chip with an instrument bank, one frame at a time.
//
// Choices the chip model leaves open, made here:
// - Frames are rendered at 49716 Hz, the chips' own output rate, so that
//   frequency numbers, envelope rates and the tremolo and vibrato cycles mean
//   what they mean on the real chip. One tick lasts 1/bpm second (60 ticks to
//   the quarter note); a bpm of 0 is taken as 120, as the MIDI writer does.
// - MIDI channel 9 is the percussion channel: its notes play the bank's drum
//   patch for the note number, pitched at that note. Every other channel
//   plays the melodic patch of its current program (0 until a Program event).
//   A note without a patch is not played.
// - A note start loads the patch into the chosen chip channel, tunes it,
//   resets both operators' phase and puts them into Attack from their current
//   attenuation (as the chip does); a note end puts both into Release. A
//   NoteOn with velocity 0 ends the note.
// - Loudness: velocity and channel volume (controller 7, 127 until set) each
//   give an attenuation of 40·log10(127 / value) dB, in the chip's 0.75 dB
//   level units, added through the level offset of the heard operators (the
//   carrier, and the modulator too when both are heard).
// - Panning (controller 10, centre until set): up to 42 left only, from 86
//   right only, else both; it sets the OPL3 output flags and is ignored by
//   the mono OPL2. Other controllers are ignored.
// - Pitch bend spans ±2 semitones; volume, pan and bend changes apply at once
//   to the sounding notes of their channel.
// - Voices: each chip channel has an allocation record of three bytes (a key
//   held flag, the MIDI channel, the key) and a stamp, the value of a counter
//   that rises at every note start and end. A new note takes, by the first
//   rule, the free channel (no key held) whose note ended longest ago, so
//   recent notes keep their release; only when every channel holds a key
//   does the second rule steal the one whose note started longest ago. Ties
//   go to the lowest channel.
// - After the last event, notes still held ring for one more beat (60 ticks),
//   so that a note or chord started by the last event is heard; then every
//   held note ends, and rendering goes on until all channels are silent, at
//   most 2 seconds. Whenever no channel sounds after the last event, the song
//   is over.
// - The gain passed to the chip is 1: one channel at full level peaks at an
//   eighth of full scale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/opl/bank.h"
#include "audio/opl/error.h"
#include "audio/opl/seq/chip.h"
#include "music/hmp/hmp.h"
#include "support/result.h"

namespace opl_audio {

// Frames per second of the sequencer's output.
inline constexpr std::uint32_t sequencer_frame_rate = 49716;

// One chip channel's allocation record.
struct VoiceRecord {
    std::uint8_t held = 0; // not 0 while a key holds the channel
    std::uint8_t midi_channel = 0;
    std::uint8_t key = 0;
};

class Sequencer {
public:
    // A sequencer at the start of the song. It borrows the chip, which must
    // outlive it; the chip is played as it is found (normally fresh). An event
    // list without events fails with EmptyEventStream.
    static vek::Result<Sequencer, Error> create(Chip& chip, vek_music::OplEventList events, OplBank bank);

    // Renders frames into `out` until it is full or the song is over and
    // answers how many were written. The caller bounds the length: a song may
    // hold long silences.
    std::size_t render(std::span<StereoFrame> out);
    // True once the song and its release tail have been rendered.
    bool finished() const { return finished_; }

    // The allocation record and the stamp of each chip channel.
    std::span<const VoiceRecord> records() const { return records_; }
    std::span<const std::uint64_t> stamps() const { return stamps_; }

private:
    struct MidiChannel {
        std::uint8_t program = 0;
        std::uint8_t volume = 127;
        std::uint8_t pan = 64;
        std::int16_t bend = 0;
    };

    Sequencer(Chip& chip, vek_music::OplEventList events, OplBank bank);

    std::uint64_t frames_for(std::uint32_t ticks);
    // Plays the events due now and moves to the next phase when their time
    // is up; answers false once the song is over.
    bool advance_phase();
    void play(const vek_music::OplEvent& event);
    void note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
    void note_off(std::uint8_t channel, std::uint8_t key);
    void control(std::uint8_t channel, std::uint8_t controller, std::uint8_t value);
    void pitch_bend(std::uint8_t channel, std::int16_t bend);
    std::size_t choose_voice() const;
    void start_voice(std::size_t voice, const OplPatch& patch, std::uint8_t channel, std::uint8_t key,
                     std::uint8_t velocity);
    void end_voice(std::size_t voice);
    // Applies the channel's current level, pan and pitch to a voice.
    void refresh_voice(std::size_t voice);
    // Refreshes every sounding voice whose note belongs to a MIDI channel.
    void refresh_channel(std::uint8_t channel);
    void end_all();
    bool any_sounding() const;

    Chip* chip_;
    vek_music::OplEventList events_;
    OplBank bank_;
    std::array<MidiChannel, 16> channels_{};
    std::vector<VoiceRecord> records_;
    std::vector<std::uint64_t> stamps_;
    std::vector<std::uint8_t> velocities_;
    std::uint64_t clock_ = 0;
    std::size_t next_ = 0;
    // Where the song is: playing its events, holding the notes left after the
    // last one, or letting them release.
    enum class Phase { Events, Hold, Tail };
    Phase phase_ = Phase::Events;
    // Frames left before the next event (Events), the release (Hold) or the
    // forced end (Tail).
    std::uint64_t wait_ = 0;
    std::uint64_t tick_remainder_ = 0;
    std::uint32_t bpm_ = 120;
    bool finished_ = false;
};

} // namespace opl_audio
