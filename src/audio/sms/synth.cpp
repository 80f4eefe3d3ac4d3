/*
 * Turns a parsed MIDI song into mono output samples. Sequencer::next converts the tick gap before
 * each event into a number of samples with gap_samples and emits them from the mixer. Only then
 * does it play every event at that tick, changing tempo, channel programs or volumes, or starting
 * and releasing voices. song_length repeats the same timing arithmetic without sound; render,
 * render_diag and LoopRender::create use it to refuse songs too long for a WAV file before drive
 * produces the song and its release tail. LoopRender restarts the sequencer whenever its events
 * run out.
 */
#include "audio/sms/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/checked.h"
#include "wav/wav.h"

namespace sms_audio {

namespace {

// Half a second per quarter note, in force until a tempo event and again after restart.
constexpr std::uint32_t default_tempo = 500000;
// Microseconds of one frame, in which the tempo is counted.
constexpr std::uint32_t frame_us = 16667;
// Frames per second: 22254 / 370.
constexpr double frames_per_second = 60.14594594594595;
// Samples of one frame at the native rate.
constexpr std::uint64_t frame_samples = 370;
constexpr std::uint64_t native_rate = 22254;
constexpr std::uint8_t volume_controller = 7;
constexpr std::uint64_t tail_seconds = 4;

// The output samples from one event to the next, and the fraction of a
// sample carried on.
struct Gap {
    std::uint64_t samples = 0;
    double carry = 0.0;
};

// The samples that `ticks` ticks last at this tempo, division and rate, with
// the fraction carried in from earlier gaps. The order of the operations is
// part of the result: it decides where the fractions fall.
Gap gap_samples(std::uint64_t ticks, std::uint32_t tempo, std::uint16_t division, std::uint32_t rate,
                double carry) {
    // Frames per quarter note, and ticks per frame in 1/64 tick.
    const std::uint32_t quarter_frames = std::max<std::uint32_t>(tempo / frame_us, 1);
    // Both divisions truncate: at the default tempo 500000 / 16667 = 29 frames per quarter, and at
    // division 96, 96 × 64 / 29 = 211, so a tick lasts 64/211 frame instead of 29/96.
    const std::uint32_t ticks_per_frame_64 =
        std::max<std::uint32_t>(std::uint32_t{division} * 64 / quarter_frames, 1);
    // Example: 96 ticks are 96 / (211/64) ≈ 29.118 frames of 370 samples at 22254 Hz, so x ≈
    // 10773.84, giving 10773 samples and a carry of about 0.84 into the next gap.
    const double x = static_cast<double>(rate) *
                         (static_cast<double>(ticks) /
                          (static_cast<double>(ticks_per_frame_64) * 0.015625 * frames_per_second)) +
                     carry;
    const double whole = std::floor(x);
    Gap gap;
    // Values of 2^64 and beyond saturate, because converting such a double to uint64_t is
    // undefined; an x below 1 gives 0 samples.
    if (whole >= 18446744073709551616.0) {
        gap.samples = std::numeric_limits<std::uint64_t>::max();
    } else if (whole > 0.0) {
        gap.samples = static_cast<std::uint64_t>(whole);
    }
    // The fraction below one sample is carried, so gaps too short for a sample still add up and
    // rounding errors do not accumulate.
    gap.carry = x - whole;
    return gap;
}

// release_units x 370 samples at 22254 Hz, at `rate`, rounded half up and
// saturated to 32 bits.
std::uint32_t release_samples(std::uint8_t units, std::uint32_t rate) {
    // Example: one unit at 44100 Hz is 370 × 44100 / 22254 ≈ 733.2, rounded to 733; the product
    // fits 64 bits for any 8-bit units and 32-bit rate.
    const std::uint64_t scaled = std::uint64_t{units} * frame_samples * rate;
    const std::uint64_t rounded = (2 * scaled + native_rate) / (2 * native_rate);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(rounded, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return vek::checked_add(a, b).value_or(std::numeric_limits<std::uint64_t>::max());
}

} // namespace

// Two bytes per 16-bit sample.
std::uint64_t max_render_samples() { return vek_wav::max_body_len / 2; }

// Each voice gets gain divided by the threshold, with 0 counted as 1 as the mixer does; e.g. gain
// 1 and threshold 4 give 0.25 per voice.
Sequencer::Sequencer(SmfSong song, const InstrumentBank& bank, const SynthConfig& config)
    : song_(std::move(song)), bank_(&bank), rate_(config.sample_rate),
      voice_gain_(config.gain / static_cast<float>(std::max<std::uint8_t>(config.voice_threshold, 1))),
      tempo_(default_tempo), release_samples_(release_samples(config.release_units, config.sample_rate)) {
    mixer_.set_policy(config.max_voices, config.voice_threshold, config.steal_releasing);
    reset_channels();
}

vek::Result<Sequencer, Error> Sequencer::create(std::span<const std::uint8_t> midi,
                                                const InstrumentBank& bank, const SynthConfig& config) {
    auto song = sms_audio::events(midi);
    if (!song) return vek::unexpected(std::move(song).error());
    return Sequencer(std::move(*song), bank, config);
}

void Sequencer::reset_channels() {
    for (std::uint8_t c = 0; c < 16; ++c) {
        // A channel's default program is its own number, and its volume is full.
        programs_[c] = c;
        volumes_[c] = 127;
    }
}

void Sequencer::attach_diag(VoiceFilter filter) {
    // emplace replaces any earlier diagnostic state, so the logs and frame count start from zero.
    diag_.emplace();
    diag_->filter = filter;
}

std::optional<float> Sequencer::next() {
    // The rest of the current gap is emitted before any further event is looked at.
    if (pending_ > 0) {
        --pending_;
        return emit_frame();
    }
    while (index_ < song_.events.size()) {
        const SmfEvent& event = song_.events[index_];
        // The gap uses tempo_ as set by earlier events; a tempo event at this tick takes effect
        // only once it is played.
        if (event.tick > last_tick_) {
            const Gap gap = gap_samples(event.tick - last_tick_, tempo_, song_.division, rate_, carry_);
            pending_ = gap.samples;
            carry_ = gap.carry;
            // last_tick_ moves even when the gap rounds to zero samples; the event is then played
            // in this same call, and its fraction stays in carry_.
            last_tick_ = event.tick;
            if (pending_ > 0) {
                // The event stays next and is played once its gap has been produced.
                --pending_;
                return emit_frame();
            }
        }
        // Every event at the tick reached is played in one call, in sorted order, before the next
        // sample.
        play(event);
        ++index_;
    }
    // The song ends at its last event; voices still sounding are left to the caller's tail.
    return std::nullopt;
}

std::uint64_t Sequencer::song_length() const {
    std::uint64_t total = 0;
    std::uint64_t last_tick = 0;
    std::uint32_t tempo = default_tempo;
    double carry = 0.0;
    for (const SmfEvent& event : song_.events) {
        // Mirrors next step for step, with the gap computed before the tempo change and the same
        // carry, so the total equals what next yields; a change to one must be made in the other.
        if (event.tick > last_tick) {
            const Gap gap = gap_samples(event.tick - last_tick, tempo, song_.division, rate_, carry);
            total = saturating_add(total, gap.samples);
            carry = gap.carry;
            last_tick = event.tick;
        }
        if (event.kind == SmfEventKind::Tempo) tempo = event.tempo;
    }
    return total;
}

std::uint64_t Sequencer::longest_render() const {
    // tail_seconds × rate fits 64 bits for any 32-bit rate.
    return saturating_add(song_length(), tail_seconds * rate_);
}

void Sequencer::restart() {
    // The voices of the last pass keep sounding; diagnostic state, including its frame count, is
    // left untouched.
    mixer_.mark_all_stale();
    index_ = 0;
    last_tick_ = 0;
    carry_ = 0.0;
    pending_ = 0;
    tempo_ = default_tempo;
    reset_channels();
}

void Sequencer::play(const SmfEvent& event) {
    // The channel is masked so that it indexes the 16-entry arrays.
    const std::uint8_t c = event.channel & 0x0F;
    switch (event.kind) {
    case SmfEventKind::Tempo:
        tempo_ = event.tempo;
        break;
    case SmfEventKind::NoteOn:
        note_on(event);
        break;
    case SmfEventKind::NoteOff:
        mixer_.note_off(event.channel, event.data1);
        break;
    case SmfEventKind::ProgramChange:
        programs_[c] = event.data1;
        break;
    case SmfEventKind::ControlChange:
        // Only controller 7, volume, is kept; it scales notes started later, not voices already
        // sounding.
        if (event.data1 == volume_controller) volumes_[c] = event.data2;
        break;
    case SmfEventKind::EndOfTrack:
        break;
    }
}

bool Sequencer::passes_filter(std::uint8_t channel, std::uint8_t program) const {
    // Called only while diagnostic state is attached. Any mode other than 1 or 2 passes every
    // channel, and the program is compared only when match_program is set.
    const VoiceFilter& f = diag_->filter;
    if (f.mode == 2) return true;
    return (f.mode != 1 || channel == f.channel) && (!f.match_program || program == f.program);
}

void Sequencer::note_on(const SmfEvent& event) {
    const std::uint8_t c = event.channel & 0x0F;
    const std::uint8_t program = programs_[c];
    const Instrument* inst = bank_->get(program);
    // A program without an instrument is silent and is not logged.
    if (inst == nullptr) return;
    // Example: velocity 100 at volume 64 gives 100 × 64 / 127 = 50; without velocity_amp every
    // note uses row 127. The result never exceeds 127, so the mask leaves it unchanged.
    const unsigned level = inst->velocity_amp ? unsigned{event.data2} * volumes_[c] / 127 : 127;
    const auto row = static_cast<std::uint8_t>(level & 0x7F);

    Voice voice;
    voice.samples = inst->samples;
    voice.amp_row = amp_.row(row);
    // A loop end past the samples is clamped; when the clamped loop is empty, the voice's loop
    // fields are not set.
    const std::uint64_t loop_end = std::min<std::uint64_t>(inst->loop_end, inst->samples.size());
    if (loop_end > inst->loop_start) {
        voice.loop_start = inst->loop_start;
        voice.loop_end = loop_end;
    }
    // The ratio of the instrument's rate to the output rate, shifted by the note's distance from
    // the root key in semitones; e.g. an 11127 Hz sample played at 22254 Hz one octave above its
    // root key gets step 1.0.
    voice.step = static_cast<double>(inst->sample_rate) / static_cast<double>(rate_) *
                 std::exp2((static_cast<double>(event.data1) - static_cast<double>(inst->root_key)) / 12.0);
    voice.release = release_samples_;
    voice.interpolate = inst->interpolate;
    // A voice with no samples starts out done.
    voice.done = inst->samples.empty();

    if (diag_) {
        NoteLogEntry entry;
        entry.frame = diag_->frame;
        entry.time = static_cast<double>(diag_->frame) / static_cast<double>(rate_);
        entry.tick = event.tick;
        entry.step = voice.step;
        entry.frequency = 440.0 * std::exp2((static_cast<double>(event.data1) - 69.0) / 12.0);
        entry.sample_rate = inst->sample_rate;
        entry.loop_length =
            loop_end > inst->loop_start ? static_cast<std::uint32_t>(loop_end - inst->loop_start) : 0;
        entry.channel = event.channel;
        entry.program = program;
        entry.note = event.data1;
        entry.velocity = event.data2;
        entry.amp_row = row;
        entry.root_key = inst->root_key;
        entry.velocity_amp = inst->velocity_amp;
        entry.interpolate = inst->interpolate;
        // Filtered notes are still logged, with played false, but get no voice.
        entry.played = passes_filter(c, program);
        diag_->notes.push_back(entry);
        if (!entry.played) return;
    }
    mixer_.add(event.channel, event.data1, program, inst->retrigger_replaces, voice);
}

float Sequencer::emit_frame() {
    if (!diag_) return mixer_.next_frame(voice_gain_);
    SequencerDiag& d = *diag_;
    // The ids are taken before the frame because next_frame_diag can drop finished voices, so a
    // clip record lists every voice that was summed.
    mixer_.fill_active_ids(d.scratch);
    const auto [value, raw] = mixer_.next_frame_diag(voice_gain_);
    // The peak and clipping are measured on the unclamped sum.
    const float magnitude = std::fabs(raw);
    d.peak = std::max(d.peak, magnitude);
    if (magnitude > 1.0f) {
        ++d.clip_count;
        // clip_count counts every clipped sample, but only the first 512 keep a record with a copy
        // of the voice ids.
        if (d.clips.size() < SequencerDiag::max_clip_records) {
            d.clips.push_back(ClipRecord{
                d.scratch, d.frame, static_cast<double>(d.frame) / static_cast<double>(rate_), magnitude});
        }
    }
    // frame counts every emitted sample, including the tail, and stamps the note log.
    ++d.frame;
    return value;
}

std::vector<float> drive(Sequencer& sequencer, std::uint32_t rate) {
    // A rate of 0 gives no tail.
    const std::uint64_t tail = tail_seconds * rate;
    // Room for the song and its longest tail, so that the tail does not move
    // the samples of a song longer than it; a longer tail gets as much room
    // as the song and grows. No more than a WAV file could hold.
    const std::uint64_t song = sequencer.song_length();
    std::vector<float> out;
    // Example: at 22254 Hz the tail is 89016; a song of 100000 samples reserves 189016, while a
    // song of 1000 reserves 2000 and the tail grows the vector.
    out.reserve(
        static_cast<std::size_t>(std::min(saturating_add(song, std::min(song, tail)), max_render_samples())));
    while (const auto v = sequencer.next())
        out.push_back(*v);
    // Releasing every voice ends the sustaining notes so they can die away; the tail stops early
    // once the mixer has no voice left.
    sequencer.mixer().release_all();
    for (std::uint64_t i = 0; i < tail && !sequencer.mixer().empty(); ++i)
        out.push_back(sequencer.emit_frame());
    return out;
}

namespace {

// Refuses, before any sample is made, a song that with its longest release
// tail could render more samples than a WAV file holds: a rate of billions
// makes even a song of one tick a tail of billions of samples.
vek::Result<void, Error> check_length(const Sequencer& sequencer) {
    // The estimate is computed from the events alone and saturates, so a refused song renders no
    // sample.
    const std::uint64_t longest = sequencer.longest_render();
    if (longest > max_render_samples())
        return vek::unexpected(Error::song_too_long(longest, max_render_samples()));
    return {};
}

} // namespace

vek::Result<RenderOutput, Error> render(std::span<const std::uint8_t> midi, const InstrumentBank& bank,
                                        const SynthConfig& config) {
    auto sequencer = Sequencer::create(midi, bank, config);
    if (!sequencer) return vek::unexpected(std::move(sequencer).error());
    if (auto ok = check_length(*sequencer); !ok) return vek::unexpected(std::move(ok).error());
    RenderOutput out;
    // drive gets the same rate the sequencer was built with, so its tail matches longest_render.
    out.samples = drive(*sequencer, config.sample_rate);
    out.sample_rate = config.sample_rate;
    return out;
}

vek::Result<DiagOutput, Error> render_diag(std::span<const std::uint8_t> midi, const InstrumentBank& bank,
                                           const SynthConfig& config, VoiceFilter filter) {
    auto sequencer = Sequencer::create(midi, bank, config);
    if (!sequencer) return vek::unexpected(std::move(sequencer).error());
    if (auto ok = check_length(*sequencer); !ok) return vek::unexpected(std::move(ok).error());
    // Attached after the length check and before any sample, so the note log and frame count cover
    // the whole render.
    sequencer->attach_diag(filter);
    DiagOutput out;
    out.samples = drive(*sequencer, config.sample_rate);
    out.sample_rate = config.sample_rate;
    SequencerDiag& d = *sequencer->diag();
    out.notes = std::move(d.notes);
    out.clips = std::move(d.clips);
    out.clip_count = d.clip_count;
    out.peak = d.peak;
    return out;
}

vek::Result<LoopRender, Error> LoopRender::create(std::span<const std::uint8_t> midi,
                                                  const InstrumentBank& bank, const SynthConfig& config) {
    auto sequencer = Sequencer::create(midi, bank, config);
    if (!sequencer) return vek::unexpected(std::move(sequencer).error());
    if (auto ok = check_length(*sequencer); !ok) return vek::unexpected(std::move(ok).error());
    return LoopRender(std::move(*sequencer));
}

void LoopRender::fill(std::span<float> out) {
    for (float& sample : out) {
        if (finished_) {
            sample = 0.0f;
            continue;
        }
        auto v = sequencer_.next();
        // When the events run out, the song starts again at once with no tail in between; the
        // voices of the last pass keep sounding, marked stale.
        if (!v) {
            sequencer_.restart();
            v = sequencer_.next();
        }
        // Nothing right after a restart means the song yields no sample at all, e.g. when every
        // event is at tick 0; from then on only zeros are written and the voices are no longer
        // heard.
        if (!v) finished_ = true;
        sample = v.value_or(0.0f);
    }
}

} // namespace sms_audio
