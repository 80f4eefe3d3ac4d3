/*
 * Plays an OplEventList on a Chip, using chip channel v as voice v. Before each frame that
 * render() produces, advance_phase plays every event whose delta has elapsed. Ticks become frames
 * at bpm_, with the remainder carried to the next conversion. Note, control, program and bend
 * events act on voices picked by choose_voice, and stamps_ orders voices by their last start or
 * end. After the last event comes Hold (one beat if keys are still held) and then Tail (releases
 * ring for at most two seconds' worth of frames); rendering stops earlier once no channel sounds.
 */
#include "audio/opl/seq/sequencer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "support/internal_failure.h"

namespace opl_audio {

namespace {

constexpr std::uint8_t percussion_channel = 9;
constexpr std::uint8_t controller_volume = 7;
constexpr std::uint8_t controller_pan = 10;
// Pan values up to pan_left_only sound on the left only, from pan_right_only
// on the right only, and between them on both.
constexpr std::uint8_t pan_left_only = 42;
constexpr std::uint8_t pan_right_only = 86;
constexpr std::uint32_t default_bpm = 120;
// How long notes still held after the last event ring: one beat.
constexpr std::uint32_t final_hold_ticks = 60;
// The length of Tail: two seconds at sequencer_frame_rate.
constexpr std::uint64_t max_tail_frames = 2 * std::uint64_t{sequencer_frame_rate};
constexpr float gain = 1.0f;
// The chip's total level steps by 0.75 dB and ends at 63.
constexpr double level_step_db = 0.75;
constexpr std::uint16_t level_max = 63;
constexpr double bend_semitones = 2.0;

struct Tuning {
    std::uint16_t fnum;
    std::uint8_t block;
};

// The frequency number and lowest block that sound a pitch, given in
// semitones from the A above middle C (440 Hz). A tone sounds at fnum × 2^block × frame
// rate / 2^20 (multiplier 1); pitches beyond the top of block 7 stay there.
Tuning tuning_for(double semitones) {
    // The loop tries blocks 0 to 7, halving the value each time, and keeps the first that fits in
    // 1023, so the lowest block keeps the finest tuning. A block-0 value of 3000 gives 1500 at
    // block 1 and {750, 2} at block 2.
    const double hz = 440.0 * std::exp2(semitones / 12.0);
    const double fnum_at_block0 = hz * 1048576.0 / sequencer_frame_rate;
    for (std::uint8_t block = 0; block < 8; ++block) {
        const double fnum = std::round(std::ldexp(fnum_at_block0, -block));
        if (fnum <= 1023.0) return {static_cast<std::uint16_t>(std::max(fnum, 0.0)), block};
    }
    // Pitches too high for block 7 are held at its top.
    return {1023, 7};
}

// The attenuation of a MIDI velocity or volume in level units: 40·log10(127 / v) dB.
std::uint16_t level_units(std::uint8_t value) {
    // Velocity 0 means full attenuation (63) and 127 means none. Velocity 64 gives
    // 40·log10(127/64) ≈ 11.9 dB, which is 15.87 steps, rounded to 16.
    if (value == 0) return level_max;
    if (value >= 127) return 0;
    const double db = -40.0 * std::log10(value / 127.0);
    return static_cast<std::uint16_t>(std::min(std::round(db / level_step_db), double{level_max}));
}

} // namespace

vek::Result<Sequencer, Error> Sequencer::create(Chip& chip, vek_music::OplEventList events, OplBank bank) {
    // The constructor reads the first event's delta, so an empty list is refused here.
    if (events.events.empty()) return vek::unexpected(Error::empty_event_stream());
    return Sequencer(chip, std::move(events), std::move(bank));
}

Sequencer::Sequencer(Chip& chip, vek_music::OplEventList events, OplBank bank)
    : chip_(&chip), events_(std::move(events)), bank_(std::move(bank)), records_(chip.channel_count()),
      stamps_(chip.channel_count()), velocities_(chip.channel_count()),
      bpm_(events_.bpm != 0 ? events_.bpm : default_bpm) {
    // Voices are chip channels, so a chip without channels could never sound.
    vek::ensure(!records_.empty(), "OPL sequencer on a chip without channels");
    wait_ = frames_for(events_.events.front().delta);
}

std::uint64_t Sequencer::frames_for(std::uint32_t ticks) {
    // ticks × rate stays below 2^49 and the remainder below bpm.
    const std::uint64_t scaled = std::uint64_t{ticks} * sequencer_frame_rate + tick_remainder_;
    tick_remainder_ = scaled % bpm_;
    return scaled / bpm_;
}

// Returns the number of frames written. Once finished_ is set, every later call writes none.
std::size_t Sequencer::render(std::span<StereoFrame> out) {
    std::size_t n = 0;
    while (n < out.size() && !finished_) {
        // wait_ counts the frames until the next event or phase change and is decremented after
        // each rendered frame.
        if (!advance_phase()) {
            finished_ = true;
            break;
        }
        out[n++] = chip_->render_frame(gain);
        --wait_;
    }
    return n;
}

bool Sequencer::advance_phase() {
    if (phase_ == Phase::Events) {
        // Several events may fall on the same frame, since a short delta can convert to 0 frames.
        while (wait_ == 0 && next_ < events_.events.size()) {
            play(events_.events[next_].event);
            ++next_;
            if (next_ < events_.events.size()) wait_ = frames_for(events_.events[next_].delta);
        }
        if (next_ < events_.events.size()) return true;
        phase_ = Phase::Hold;
        // Hold lasts a beat only if some key is still down; otherwise wait_ is 0 and the next
        // check moves straight on to Tail.
        const bool held =
            std::any_of(records_.begin(), records_.end(), [](const VoiceRecord& r) { return r.held != 0; });
        wait_ = held ? frames_for(final_hold_ticks) : 0;
    }
    // Reached only after the last event: once no channel sounds, rendering ends at once in Hold or
    // Tail.
    if (!any_sounding()) {
        end_all();
        return false;
    }
    // When Hold has elapsed, every held key is released and the releases get up to max_tail_frames
    // to fade.
    if (phase_ == Phase::Hold && wait_ == 0) {
        end_all();
        phase_ = Phase::Tail;
        wait_ = max_tail_frames;
    }
    // In Tail, wait_ reaching 0 ends rendering even while a release still sounds.
    return wait_ != 0;
}

void Sequencer::play(const vek_music::OplEvent& event) {
    // The channel is a status byte's low nibble; the mask keeps a hand-made
    // event inside the 16 channels.
    const auto ch = [](std::uint8_t channel) { return static_cast<std::uint8_t>(channel & 0x0F); };
    // Each event kind maps to its own handler; a kind not listed here has no effect.
    if (const auto* on = std::get_if<vek_music::OplNoteOn>(&event))
        note_on(ch(on->channel), on->key, on->velocity);
    else if (const auto* off = std::get_if<vek_music::OplNoteOff>(&event))
        note_off(ch(off->channel), off->key);
    else if (const auto* c = std::get_if<vek_music::OplControl>(&event))
        control(ch(c->channel), c->controller, c->value);
    else if (const auto* p = std::get_if<vek_music::OplProgram>(&event))
        channels_[ch(p->channel)].program = p->program;
    else if (const auto* b = std::get_if<vek_music::OplPitchBend>(&event))
        pitch_bend(ch(b->channel), b->bend);
}

void Sequencer::note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    // A note-on with velocity 0 acts as a note-off.
    if (velocity == 0) {
        note_off(channel, key);
        return;
    }
    std::optional<OplPatch> patch;
    // The percussion channel takes the drum patch of the key; other channels take the melodic
    // patch of their program. A missing patch drops the note without a sound.
    if (channel == percussion_channel)
        patch = bank_.drum(key);
    else if (const auto program = channels_[channel].program; program < bank_.melodic.size())
        patch = bank_.melodic[program];
    if (!patch) return;
    // When every voice holds a key, choose_voice takes a sounding one.
    start_voice(choose_voice(), *patch, channel, key, velocity);
}

void Sequencer::note_off(std::uint8_t channel, std::uint8_t key) {
    for (std::size_t v = 0; v < records_.size(); ++v) {
        const auto& r = records_[v];
        // Every voice holding this channel and key is released, so repeated note-ons end together.
        if (r.held != 0 && r.midi_channel == channel && r.key == key) end_voice(v);
    }
}

void Sequencer::control(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    // Only volume and pan are acted on; other controllers return without a refresh.
    if (controller == controller_volume)
        channels_[channel].volume = value;
    else if (controller == controller_pan)
        channels_[channel].pan = value;
    else
        return;
    refresh_channel(channel);
}

void Sequencer::pitch_bend(std::uint8_t channel, std::int16_t bend) {
    channels_[channel].bend = bend;
    refresh_channel(channel);
}

void Sequencer::refresh_channel(std::uint8_t channel) {
    for (std::size_t v = 0; v < records_.size(); ++v)
        if (records_[v].midi_channel == channel && chip_->channel(v).sounding()) refresh_voice(v);
}

std::size_t Sequencer::choose_voice() const {
    // Rule 1: the free channel whose note ended longest ago.
    std::optional<std::size_t> best;
    // Among free voices the lowest stamp wins, and ties go to the lower index.
    for (std::size_t v = 0; v < records_.size(); ++v)
        if (records_[v].held == 0 && (!best || stamps_[v] < stamps_[*best])) best = v;
    if (best) return *best;
    // Rule 2: every channel holds a key; the note that started longest ago gives way.
    std::size_t oldest = 0;
    for (std::size_t v = 1; v < records_.size(); ++v)
        if (stamps_[v] < stamps_[oldest]) oldest = v;
    return oldest;
}

void Sequencer::start_voice(std::size_t voice, const OplPatch& patch, std::uint8_t channel, std::uint8_t key,
                            std::uint8_t velocity) {
    // Order matters: the patch is loaded first, then refresh_voice sets level, routing and pitch,
    // and only then do the operators restart in Attack.
    chip_->apply_patch(voice, patch);
    records_[voice] = {1, channel, key};
    // clock_ rises on every start and end, so stamps order all voice changes in time.
    stamps_[voice] = ++clock_;
    velocities_[voice] = velocity;
    refresh_voice(voice);
    Channel& c = chip_->channel(voice);
    for (Operator* op : {&c.modulator, &c.carrier}) {
        // Each note starts at phase 0 of its waveform.
        op->phase = 0;
        op->stage = EnvStage::Attack;
    }
}

void Sequencer::end_voice(std::size_t voice) {
    records_[voice].held = 0;
    // The end is stamped too, so the free voice whose note ended longest ago is reused first.
    stamps_[voice] = ++clock_;
    Channel& c = chip_->channel(voice);
    for (Operator* op : {&c.modulator, &c.carrier})
        if (op->stage != EnvStage::Off) op->stage = EnvStage::Release;
}

void Sequencer::refresh_voice(std::size_t voice) {
    const VoiceRecord& r = records_[voice];
    const MidiChannel& mc = channels_[r.midi_channel];
    Channel& c = chip_->channel(voice);
    // Velocity and volume attenuations add up, capped at 63: velocity 64 (16) with volume 127 (0)
    // gives 16.
    const auto offset = static_cast<std::uint16_t>(
        std::min(level_units(velocities_[voice]) + level_units(mc.volume), int{level_max}));
    c.carrier.level_offset = offset;
    // With connection 1 both operators are heard and both get the offset; with 0 only the carrier
    // does, and the modulator keeps its patch level.
    c.modulator.level_offset = c.connection == 1 ? offset : 0;
    // Pan 0–42 is left only, 86–127 right only, and 43–85 both.
    const bool left = mc.pan < pan_right_only;
    const bool right = mc.pan > pan_left_only;
    chip_->set_output(voice, left, right);
    // Key 69 is A 440 Hz, and a bend of ±8192 is ±2 semitones. Key 60 with bend 4096 gives -9 + 1
    // = -8 semitones.
    const double semitones = r.key - 69.0 + mc.bend * bend_semitones / 8192.0;
    const Tuning t = tuning_for(semitones);
    chip_->set_frequency(voice, t.fnum, t.block);
}

void Sequencer::end_all() {
    // Only held voices are ended, so a voice already released keeps its end stamp.
    for (std::size_t v = 0; v < records_.size(); ++v)
        if (records_[v].held != 0) end_voice(v);
}

bool Sequencer::any_sounding() const {
    const auto& chip = *chip_;
    const auto all = chip.all_channels();
    return std::any_of(all.begin(), all.end(), [](const Channel& c) { return c.sounding(); });
}

} // namespace opl_audio
