// The synthesizer's sequencer: plays the events of a Standard MIDI File on the
// mixer's voices with the instruments of a bank, one mono output sample per
// call. Musical time runs in frames of 370 samples at 22254 Hz (about 1/60 s):
// the tempo becomes a whole number of frames per quarter note and the ticks
// per frame have a resolution of 1/64 tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/sms/amp.h"
#include "audio/sms/error.h"
#include "audio/sms/instrument_bank.h"
#include "audio/sms/mixer.h"
#include "audio/sms/smf.h"
#include "support/result.h"

namespace sms_audio {

struct SynthConfig {
    // Output samples per second.
    std::uint32_t sample_rate = 22254;
    // Overall gain; each voice contributes with gain / voice_threshold.
    float gain = 1.0f;
    // A voice's release countdown in units of 370 samples at 22254 Hz.
    std::uint8_t release_units = 0;
    // The mixer's threshold; 0 counts as 1.
    std::uint8_t voice_threshold = 1;
    // The mixer's voice limit; 0 means none.
    std::uint8_t max_voices = 0;
    // The mixer reuses releasing voices once voice_threshold voices sound.
    bool steal_releasing = false;
};

// Which notes sound in a diagnostic render: every note with mode 2; else
// with mode 1 only those on `channel`, and with match_program only those of
// `program`.
struct VoiceFilter {
    std::uint8_t mode = 0;
    std::uint8_t channel = 0;
    bool match_program = false;
    std::uint8_t program = 0;
};

// One note-on whose program has an instrument.
struct NoteLogEntry {
    // Samples produced before the note, and that in seconds.
    std::uint64_t frame = 0;
    double time = 0.0;
    std::uint64_t tick = 0;
    double step = 0.0;
    // 440 Hz x 2^((note - 69) / 12).
    double frequency = 0.0;
    std::uint32_t sample_rate = 0;
    std::uint32_t loop_length = 0;
    std::uint8_t channel = 0;
    std::uint8_t program = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t amp_row = 0;
    std::uint8_t root_key = 0;
    bool velocity_amp = false;
    bool interpolate = false;
    // The note passed the filter and asked the mixer for a voice.
    bool played = false;
};

// One output sample whose magnitude passed 1.0 before clamping.
struct ClipRecord {
    std::vector<VoiceId> ids;
    std::uint64_t frame = 0;
    double time = 0.0;
    float peak = 0.0f;
};

struct SequencerDiag {
    static constexpr std::size_t max_clip_records = 512;

    std::vector<NoteLogEntry> notes;
    // The first 512 clipped samples.
    std::vector<ClipRecord> clips;
    // Every clipped sample.
    std::uint64_t clip_count = 0;
    float peak = 0.0f;
    // Samples produced so far.
    std::uint64_t frame = 0;
    VoiceFilter filter;
    std::vector<VoiceId> scratch;
};

struct RenderOutput {
    std::vector<float> samples;
    std::uint32_t sample_rate = 0;
};

struct DiagOutput {
    std::vector<float> samples;
    std::uint32_t sample_rate = 0;
    std::vector<NoteLogEntry> notes;
    std::vector<ClipRecord> clips;
    std::uint64_t clip_count = 0;
    float peak = 0.0f;
};

// The most samples a rendered song may have: what a 16-bit mono WAV file can hold.
std::uint64_t max_render_samples();

class Sequencer {
public:
    // Reads the MIDI file; its events are not looked at further until `next`.
    // The bank must outlive the sequencer.
    static vek::Result<Sequencer, Error> create(std::span<const std::uint8_t> midi,
                                                const InstrumentBank& bank, const SynthConfig& config);

    // The next output sample, or nothing once every event has been played.
    std::optional<float> next();
    // One output sample from the voices as they are.
    float emit_frame();

    // Starts the note log and clip records of a diagnostic render.
    void attach_diag(VoiceFilter filter);
    const std::optional<SequencerDiag>& diag() const { return diag_; }
    std::optional<SequencerDiag>& diag() { return diag_; }

    Mixer& mixer() { return mixer_; }
    const Mixer& mixer() const { return mixer_; }
    std::uint32_t sample_rate() const { return rate_; }
    std::uint16_t division() const { return song_.division; }
    const std::vector<SmfEvent>& events() const { return song_.events; }

    // How many samples `next` yields in all before it first returns nothing,
    // saturating; computed from the events alone, without playing them.
    std::uint64_t song_length() const;
    // The most samples a render of the song can have: its length and the
    // longest release tail, 4 x rate samples, saturating.
    std::uint64_t longest_render() const;
    // Plays the song again from its start: the events, time, tempo, programs
    // and volumes start over, while the voices keep sounding, marked stale.
    void restart();

private:
    Sequencer(SmfSong song, const InstrumentBank& bank, const SynthConfig& config);

    void play(const SmfEvent& event);
    void note_on(const SmfEvent& event);
    bool passes_filter(std::uint8_t channel, std::uint8_t program) const;
    void reset_channels();

    SmfSong song_;
    Mixer mixer_;
    AmpTable amp_;
    const InstrumentBank* bank_;
    std::size_t index_ = 0;
    std::uint64_t last_tick_ = 0;
    double carry_ = 0.0;
    std::uint64_t pending_ = 0;
    std::array<std::uint8_t, 16> programs_{};
    std::array<std::uint8_t, 16> volumes_{};
    std::uint32_t rate_;
    float voice_gain_;
    std::uint32_t tempo_;
    // A voice's release countdown in output samples, from the configuration's release units.
    std::uint32_t release_samples_;
    std::optional<SequencerDiag> diag_;
};

// Every sample of the song, then a release tail: all voices are released and
// play on while any sounds, for at most 4 x rate samples (none when rate is 0).
std::vector<float> drive(Sequencer& sequencer, std::uint32_t rate);

// The whole song and its release tail at the configuration's rate. A song
// whose longest render passes max_render_samples() fails before any sample
// is rendered, so no render returns more samples than that.
vek::Result<RenderOutput, Error> render(std::span<const std::uint8_t> midi, const InstrumentBank& bank,
                                        const SynthConfig& config);

// As render, with a log of the notes, the clipped samples and the peak; only
// the notes that pass the filter sound.
vek::Result<DiagOutput, Error> render_diag(std::span<const std::uint8_t> midi, const InstrumentBank& bank,
                                           const SynthConfig& config, VoiceFilter filter);

// Endless playback: when the song ends it starts again, the voices of the
// last pass sounding on.
class LoopRender {
public:
    // Refuses what render refuses for length, so that every entry point
    // takes or refuses a song and configuration alike.
    static vek::Result<LoopRender, Error> create(std::span<const std::uint8_t> midi,
                                                 const InstrumentBank& bank, const SynthConfig& config);

    // Fills every element of `out`; once a restart yields nothing (a song
    // without samples), only zeros.
    void fill(std::span<float> out);
    bool finished() const { return finished_; }
    const Sequencer& sequencer() const { return sequencer_; }

private:
    explicit LoopRender(Sequencer sequencer) : sequencer_(std::move(sequencer)) {}

    Sequencer sequencer_;
    bool finished_ = false;
};

} // namespace sms_audio
