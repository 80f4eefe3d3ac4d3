#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "audio/opl/opl2.h"
#include "audio/opl/opl3.h"
#include "audio/opl/seq/sequencer.h"
#include "music/hmp/hmp.h"
#include "support/hmp_builder.h"

namespace {

using opl_audio::EnvStage;
using opl_audio::OplBank;
using opl_audio::OplPatch;
using opl_audio::Sequencer;
using opl_audio::StereoFrame;
using vek_music::OplControl;
using vek_music::OplEventList;
using vek_music::OplNoteOff;
using vek_music::OplNoteOn;
using vek_music::OplPitchBend;
using vek_music::OplProgram;
using vek_music::OplTimedEvent;

constexpr std::size_t rate = opl_audio::sequencer_frame_rate;

// Full level at once, held while the key is down, gone within about 130
// frames of its end. `waveform` tells patches apart.
OplPatch quick_patch(std::uint8_t waveform = 0, std::uint8_t release = 15) {
    OplPatch p;
    p.modulator = {.sustaining = true, .multiplier = 1, .total_level = 63, .attack_rate = 15};
    p.carrier = {.sustaining = true,
                 .multiplier = 1,
                 .attack_rate = 15,
                 .release_rate = release,
                 .waveform = waveform};
    return p;
}

OplBank bank_of(const OplPatch& patch) {
    OplBank bank;
    bank.melodic.fill(patch);
    return bank;
}

OplEventList song(std::vector<OplTimedEvent> events, std::uint32_t bpm = 120) {
    OplEventList list;
    list.events = std::move(events);
    list.bpm = bpm;
    return list;
}

Sequencer start(opl_audio::Chip& chip, OplEventList events, OplBank bank) {
    auto seq = Sequencer::create(chip, std::move(events), std::move(bank));
    if (!seq) throw std::runtime_error(seq.error().message());
    return std::move(*seq);
}

// Renders until the song is over, at most `limit` frames.
std::vector<StereoFrame> render_all(Sequencer& seq, std::size_t limit) {
    std::vector<StereoFrame> out(limit);
    out.resize(seq.render(out));
    return out;
}

bool silent(const StereoFrame& f) { return f.left == 0.0f && f.right == 0.0f; }

TEST(OplSequencer, EmptyEventListFails) {
    opl_audio::Opl2 chip;
    auto seq = Sequencer::create(chip, song({}), OplBank{});
    ASSERT_FALSE(seq);
    EXPECT_EQ(seq.error().kind(), opl_audio::Error::Kind::EmptyEventStream);
    EXPECT_EQ(seq.error().message(), "empty event stream");
}

// A note starting at tick 30 and ending at tick 90, at bpm 120 (one tick is
// 1/120 s): it sounds from frame 12429 on and falls silent soon after frame
// 37287, where the song ends.
TEST(OplSequencer, NoteSoundsAfterItsStartAndDecaysAfterItsEnd) {
    opl_audio::Opl2 chip;
    auto seq =
        start(chip, song({{30, OplNoteOn{0, 69, 127}}, {60, OplNoteOff{0, 69}}}), bank_of(quick_patch()));
    std::vector<StereoFrame> out(12429);
    ASSERT_EQ(seq.render(out), out.size());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), silent));
    EXPECT_FALSE(chip.channels[0].sounding());

    out.assign(37287 - 12429, {});
    ASSERT_EQ(seq.render(out), out.size());
    EXPECT_TRUE(chip.channels[0].sounding());
    EXPECT_FALSE(silent(out[20])) << "sounding from the start";
    EXPECT_EQ(chip.channels[0].carrier.stage, EnvStage::Sustain);
    // Middle A: 440 Hz = fnum 580 × 2^4 × 49716 / 2^20.
    EXPECT_EQ(chip.channels[0].carrier.fnum, 580);
    EXPECT_EQ(chip.channels[0].carrier.block, 4);
    for (std::size_t v = 1; v < 9; ++v)
        EXPECT_FALSE(chip.channels[v].sounding()) << v;

    const auto tail = render_all(seq, rate);
    EXPECT_TRUE(seq.finished());
    // Release rate 15 at this key: 6 units a frame on average, about 85 frames.
    EXPECT_GT(tail.size(), 50u);
    EXPECT_LT(tail.size(), 200u);
    EXPECT_FALSE(silent(tail.front()));
    EXPECT_EQ(chip.channels[0].carrier.stage, EnvStage::Off);
    EXPECT_EQ(seq.render(out), 0u) << "nothing more after the end";
}

TEST(OplSequencer, TicksFollowTheTempo) {
    struct Case {
        std::uint32_t bpm;
        std::uint32_t ticks;
        std::size_t steps; // the note comes after this many waits of `ticks`
        std::size_t first_sounding_frame;
    };
    const std::vector<Case> cases = {
        {120, 30, 1, 12429}, {60, 30, 1, 24858}, {0, 30, 1, 12429}, // as 120
        {7, 1, 1, 7102},                                            // 49716 / 7
        {120, 0, 1, 0},      {7, 1, 7, 49716}, // the fractions of frames add up: one second
        {13, 1, 26, 99432},
    };
    for (const auto& c : cases) {
        std::vector<OplTimedEvent> events(c.steps - 1, {c.ticks, OplControl{0, 1, 0}});
        events.push_back({c.ticks, OplNoteOn{0, 60, 127}});
        events.push_back({1, OplControl{0, 1, 0}});
        opl_audio::Opl2 chip;
        auto seq = start(chip, song(events, c.bpm), bank_of(quick_patch()));
        std::vector<StereoFrame> before(c.first_sounding_frame);
        seq.render(before);
        EXPECT_FALSE(chip.channels[0].sounding()) << c.bpm;
        std::vector<StereoFrame> one(1);
        seq.render(one);
        EXPECT_TRUE(chip.channels[0].sounding()) << c.bpm;
    }
}

// Rendering in pieces gives the same frames as at once.
TEST(OplSequencer, PiecesJoinSeamlessly) {
    const auto events = song({{0, OplNoteOn{0, 60, 100}},
                              {17, OplNoteOn{0, 64, 90}},
                              {5, OplPitchBend{0, 1000}},
                              {40, OplNoteOff{0, 60}},
                              {3, OplNoteOff{0, 64}}},
                             130);
    opl_audio::Opl3 a;
    opl_audio::Opl3 b;
    auto whole = start(a, events, bank_of(quick_patch(0, 6)));
    auto pieces = start(b, events, bank_of(quick_patch(0, 6)));
    const auto expected = render_all(whole, 10 * rate);
    std::vector<StereoFrame> joined;
    std::vector<StereoFrame> piece(997);
    while (!pieces.finished()) {
        const std::size_t n = pieces.render(piece);
        joined.insert(joined.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    }
    ASSERT_EQ(joined.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(joined[i].left, expected[i].left) << i;
        ASSERT_EQ(joined[i].right, expected[i].right) << i;
    }
}

TEST(OplSequencer, DrumsTakeDrumPatchesAndProgramsSelectMelodicOnes) {
    OplBank bank;
    bank.melodic[0] = quick_patch(1);
    bank.melodic[5] = quick_patch(3);
    bank.insert_drum(38, quick_patch(2));
    opl_audio::Opl2 chip;
    auto seq = start(chip,
                     song({{0, OplNoteOn{9, 38, 100}},
                           {0, OplNoteOn{9, 36, 100}}, // no drum patch for 36: not played
                           {0, OplNoteOn{0, 38, 100}},
                           {0, OplProgram{1, 5}},
                           {0, OplNoteOn{1, 50, 100}},
                           {0, OplProgram{2, 7}},
                           {0, OplNoteOn{2, 50, 100}}, // program 7 has no patch
                           {0, OplProgram{3, 200}},
                           {0, OplNoteOn{3, 50, 100}}, // nor has program 200
                           {100, OplNoteOff{9, 38}}}),
                     bank);
    std::vector<StereoFrame> one(1);
    seq.render(one);
    struct Expect {
        std::uint8_t midi_channel, key, waveform;
    };
    const std::vector<Expect> voices = {{9, 38, 2}, {0, 38, 1}, {1, 50, 3}};
    for (std::size_t v = 0; v < voices.size(); ++v) {
        EXPECT_EQ(seq.records()[v].held, 1) << v;
        EXPECT_EQ(seq.records()[v].midi_channel, voices[v].midi_channel) << v;
        EXPECT_EQ(seq.records()[v].key, voices[v].key) << v;
        EXPECT_EQ(chip.channels[v].carrier.waveform, voices[v].waveform) << v;
        EXPECT_TRUE(chip.channels[v].sounding()) << v;
    }
    for (std::size_t v = voices.size(); v < 9; ++v)
        EXPECT_FALSE(chip.channels[v].sounding()) << v;
    // The drum is pitched at its note: 73.4 Hz is fnum 774 at block 1.
    EXPECT_EQ(chip.channels[0].carrier.fnum, 774);
    EXPECT_EQ(chip.channels[0].carrier.block, 1);
}

// Nine voices on the OPL2: the tenth note takes the channel whose note
// started first; after notes end, new notes take the free channel whose note
// ended longest ago.
TEST(OplSequencer, MoreNotesThanVoicesFollowTheAllocationRules) {
    std::vector<OplTimedEvent> events;
    for (std::uint8_t k = 60; k < 69; ++k)
        events.push_back({0, OplNoteOn{0, k, 100}}); // voices 0 to 8, stamps 1 to 9
    events.push_back({0, OplNoteOn{0, 70, 100}});    // steals voice 0 (stamp 10)
    events.push_back({0, OplNoteOff{0, 60}});        // the stolen key: nothing to end
    events.push_back({0, OplNoteOff{0, 63}});        // voice 3 free (stamp 11)
    events.push_back({0, OplNoteOff{0, 61}});        // voice 1 free (stamp 12)
    events.push_back({0, OplNoteOn{0, 71, 100}});    // voice 3, ended first (stamp 13)
    events.push_back({0, OplNoteOn{0, 72, 100}});    // voice 1 (stamp 14)
    events.push_back({0, OplNoteOn{0, 73, 100}});    // all held: voice 2, started first (stamp 15)
    events.push_back({1000, OplControl{0, 1, 0}});
    opl_audio::Opl2 chip;
    auto seq = start(chip, song(events), bank_of(quick_patch()));
    std::vector<StereoFrame> one(1);
    seq.render(one);
    const std::vector<std::uint8_t> keys = {70, 72, 73, 71, 64, 65, 66, 67, 68};
    const std::vector<std::uint64_t> stamps = {10, 14, 15, 13, 5, 6, 7, 8, 9};
    for (std::size_t v = 0; v < 9; ++v) {
        EXPECT_EQ(seq.records()[v].held, 1) << v;
        EXPECT_EQ(seq.records()[v].key, keys[v]) << v;
        EXPECT_EQ(seq.stamps()[v], stamps[v]) << v;
    }

    // With 18 voices the OPL3 takes a fresh channel for each of ten notes.
    opl_audio::Opl3 opl3;
    events.resize(10);
    events.push_back({1000, OplControl{0, 1, 0}});
    auto seq3 = start(opl3, song(events), bank_of(quick_patch()));
    seq3.render(one);
    for (std::size_t v = 0; v < 10; ++v)
        EXPECT_EQ(seq3.records()[v].key, v < 9 ? 60 + v : 70) << v;
    EXPECT_EQ(seq3.records()[10].held, 0);
}

TEST(OplSequencer, LoudnessPanAndBend) {
    OplPatch additive = quick_patch();
    additive.connection = 1;
    OplBank bank = bank_of(quick_patch());
    bank.melodic[1] = additive;
    opl_audio::Opl3 chip;
    auto seq = start(chip,
                     song({{0, OplControl{0, 10, 0}},   // left
                           {0, OplNoteOn{0, 69, 64}},   // 40·log10(127/64) dB = 16 level units
                           {0, OplControl{1, 10, 127}}, // right
                           {0, OplProgram{1, 1}},
                           {0, OplNoteOn{1, 69, 127}},
                           {10, OplControl{0, 7, 64}},  // volume: 16 more
                           {0, OplControl{1, 10, 64}},  // centre
                           {0, OplPitchBend{0, -8192}}, // two semitones down
                           {0, OplControl{1, 7, 0}},    // volume 0: the most attenuation
                           {100, OplControl{0, 1, 0}}}),
                     bank);
    std::vector<StereoFrame> frames(10);
    seq.render(frames);
    EXPECT_EQ(chip.channels[0].carrier.level_offset, 16);
    EXPECT_EQ(chip.channels[0].modulator.level_offset, 0) << "a modulator only shapes the sound";
    EXPECT_EQ(chip.channels[1].carrier.level_offset, 0);
    EXPECT_TRUE(chip.outputs[0].left && !chip.outputs[0].right);
    EXPECT_TRUE(!chip.outputs[1].left && chip.outputs[1].right);
    // The same tone on both sides, the left one 12 dB down.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NE(frames[i].right, 0.0f) << i;
        EXPECT_LT(std::abs(frames[i].left), std::abs(frames[i].right) / 2) << i;
    }

    std::vector<StereoFrame> more(rate / 12);
    seq.render(more);
    EXPECT_EQ(chip.channels[0].carrier.level_offset, 32);
    EXPECT_EQ(chip.channels[1].carrier.level_offset, 63);
    EXPECT_EQ(chip.channels[1].modulator.level_offset, 63) << "both operators are heard";
    EXPECT_TRUE(chip.outputs[1].left && chip.outputs[1].right);
    // G4, 392.0 Hz: fnum 517 at block 4.
    EXPECT_EQ(chip.channels[0].carrier.fnum, 517);
    EXPECT_EQ(chip.channels[0].carrier.block, 4);
    EXPECT_EQ(chip.channels[1].carrier.fnum, 580) << "the bend belongs to channel 0";
}

// Pan up to 42 is the left output only, from 86 the right only, between
// them both; the mono OPL2 has nothing to set.
TEST(OplSequencer, PanSetsTheOpl3OutputFlags) {
    struct Case {
        std::uint8_t pan;
        bool left, right;
    };
    const std::vector<Case> cases = {
        {0, true, false}, {42, true, false}, {43, true, true},   {64, true, true},
        {85, true, true}, {86, false, true}, {127, false, true}, {200, false, true},
    };
    for (const auto& c : cases) {
        opl_audio::Opl3 chip;
        auto seq = start(
            chip, song({{0, OplControl{3, 10, c.pan}}, {0, OplNoteOn{3, 60, 127}}, {1, OplNoteOff{3, 60}}}),
            bank_of(quick_patch()));
        std::vector<StereoFrame> one(1);
        seq.render(one);
        EXPECT_EQ(chip.outputs[0].left, c.left) << int{c.pan};
        EXPECT_EQ(chip.outputs[0].right, c.right) << int{c.pan};
        EXPECT_EQ(one[0].left != 0.0f, c.left) << int{c.pan};
        EXPECT_EQ(one[0].right != 0.0f, c.right) << int{c.pan};
    }
}

// A note start sets both operators' phase to 0, whatever the channel held
// before.
TEST(OplSequencer, NoteStartResetsThePhase) {
    opl_audio::Opl2 chip;
    chip.channels[0].modulator.phase = 0x12345678;
    chip.channels[0].carrier.phase = 0x9ABCDEF0;
    auto seq =
        start(chip, song({{0, OplNoteOn{0, 69, 127}}, {1, OplNoteOff{0, 69}}}), bank_of(quick_patch()));
    std::vector<StereoFrame> one(1);
    seq.render(one);
    EXPECT_EQ(chip.channels[0].modulator.phase, chip.channels[0].modulator.step);
    EXPECT_EQ(chip.channels[0].carrier.phase, chip.channels[0].carrier.step);
}

// A note end stops the notes of its own MIDI channel and key; a NoteOn with
// velocity 0 is a note end.
TEST(OplSequencer, AnEndStopsItsChannelsKeyOnly) {
    struct Case {
        const char* what;
        vek_music::OplEvent end;
        std::array<bool, 3> held; // channel 0 key 60, channel 1 key 60, channel 0 key 62
    };
    const std::vector<Case> cases = {
        {"NoteOff", OplNoteOff{0, 60}, {false, true, true}},
        {"NoteOn with velocity 0", OplNoteOn{0, 60, 0}, {false, true, true}},
        {"the other channel", OplNoteOff{1, 60}, {true, false, true}},
        {"a key not held", OplNoteOff{0, 61}, {true, true, true}},
        {"a channel without the key", OplNoteOff{2, 62}, {true, true, true}},
    };
    for (const auto& c : cases) {
        opl_audio::Opl2 chip;
        auto seq = start(chip,
                         song({{0, OplNoteOn{0, 60, 127}},
                               {0, OplNoteOn{1, 60, 127}},
                               {0, OplNoteOn{0, 62, 127}},
                               {10, c.end},
                               {10, OplNoteOff{0, 62}}}),
                         bank_of(quick_patch(0, 1)));
        std::vector<StereoFrame> out(10 * rate / 120 + 1);
        seq.render(out);
        for (std::size_t v = 0; v < 3; ++v) {
            EXPECT_EQ(seq.records()[v].held != 0, c.held[v]) << c.what << ", voice " << v;
            EXPECT_EQ(chip.channels[v].carrier.stage, c.held[v] ? EnvStage::Sustain : EnvStage::Release)
                << c.what << ", voice " << v;
        }
    }
}

// Each key is tuned at the lowest block whose frequency number (rounded)
// fits 10 bits, bent by up to two semitones; what lies above the top of
// block 7 stays there.
TEST(OplSequencer, KeysAndBendsTuneAtTheLowestBlock) {
    struct Case {
        std::uint8_t key;
        std::int16_t bend;
        std::uint16_t fnum;
        std::uint8_t block;
    };
    const std::vector<Case> cases = {
        {0, 0, 172, 0},     // 8.18 Hz
        {0, -8192, 154, 0}, // 7.28 Hz
        {21, 0, 580, 0},    // 27.5 Hz
        {60, 0, 690, 3},    // 261.6 Hz
        {69, 8191, 651, 4}, // 493.9 Hz
        {81, 0, 580, 5},    // 880 Hz
        {108, 0, 690, 7},   // 4186 Hz
        {115, 0, 1023, 7},  // 6272 Hz, above the 6208 Hz of fnum 1023 at block 7
        {127, 0, 1023, 7},
    };
    for (const auto& c : cases) {
        opl_audio::Opl2 chip;
        auto seq = start(
            chip,
            song({{0, OplPitchBend{0, c.bend}}, {0, OplNoteOn{0, c.key, 127}}, {1, OplNoteOff{0, c.key}}}),
            bank_of(quick_patch()));
        std::vector<StereoFrame> one(1);
        seq.render(one);
        EXPECT_EQ(chip.channels[0].carrier.fnum, c.fnum) << int{c.key} << " " << c.bend;
        EXPECT_EQ(chip.channels[0].carrier.block, c.block) << int{c.key} << " " << c.bend;
    }
}

// A note still held at the last event (tick 60, frame 24858) is released a
// beat later (frame 49716); a patch that never releases stops after the
// two-second tail; a held note that has already fallen silent ends the song
// at the last event.
TEST(OplSequencer, SongEndReleasesHeldNotes) {
    struct Case {
        std::uint8_t release;
        bool sustaining;
        std::size_t min_frames, max_frames;
    };
    const std::vector<Case> cases = {
        {15, true, 49716 + 50, 49716 + 200},
        {0, true, 49716 + 2 * rate, 49716 + 2 * rate},
        {15, false, 24858, 24858},
    };
    for (const auto& c : cases) {
        OplPatch patch = quick_patch(0, c.release);
        patch.carrier.sustaining = c.sustaining;
        opl_audio::Opl2 chip;
        auto seq = start(chip, song({{0, OplNoteOn{0, 60, 127}}, {60, OplControl{0, 1, 0}}}), bank_of(patch));
        const auto out = render_all(seq, 10 * rate);
        EXPECT_TRUE(seq.finished());
        EXPECT_GE(out.size(), c.min_frames) << int{c.release};
        EXPECT_LE(out.size(), c.max_frames) << int{c.release};
        EXPECT_EQ(seq.records()[0].held, 0);
    }
}

// Notes still held after the last event ring for one more beat (60 ticks)
// before they are released, so that a note or chord started by the last
// event is heard.
TEST(OplSequencer, NotesStartedByTheLastEventSound) {
    struct Case {
        const char* what;
        std::vector<OplTimedEvent> events;
        std::vector<std::size_t> voices; // the chip channels of the last notes
        std::size_t first_frame;         // where the last event plays
    };
    const std::vector<Case> cases = {
        {"a song of one note", {{0, OplNoteOn{0, 69, 127}}}, {0}, 0},
        {"a closing chord",
         {{0, OplNoteOn{0, 60, 127}},
          {30, OplNoteOff{0, 60}},
          {30, OplNoteOn{0, 60, 127}},
          {0, OplNoteOn{1, 64, 127}},
          {0, OplNoteOn{2, 67, 127}}},
         {1, 2, 3}, // channel 0 ended its note last
         24858},
    };
    const std::size_t beat = rate / 2; // 60 ticks at bpm 120
    for (const auto& c : cases) {
        opl_audio::Opl2 chip;
        auto seq = start(chip, song(c.events), bank_of(quick_patch()));
        std::vector<StereoFrame> out(c.first_frame + beat - 1);
        ASSERT_EQ(seq.render(out), out.size()) << c.what;
        for (std::size_t v : c.voices) {
            EXPECT_EQ(seq.records()[v].held, 1) << c.what << ", voice " << v;
            EXPECT_EQ(chip.channels[v].carrier.stage, EnvStage::Sustain) << c.what << ", voice " << v;
        }
        EXPECT_FALSE(silent(out[c.first_frame + 100])) << c.what;
        EXPECT_FALSE(silent(out.back())) << c.what;
        const auto tail = render_all(seq, 10 * rate);
        EXPECT_TRUE(seq.finished()) << c.what;
        EXPECT_LT(tail.size(), 200u) << c.what << ": released after the beat";
        for (std::size_t v : c.voices) {
            EXPECT_EQ(seq.records()[v].held, 0) << c.what << ", voice " << v;
            EXPECT_FALSE(chip.channels[v].sounding()) << c.what << ", voice " << v;
        }
    }
}

// An HMP song made by the HMP builder, merged into an event list, played.
TEST(OplSequencer, PlaysAnHmpSong) {
    namespace fx = vek_fixtures::hmp;
    fx::Stream melody;
    melody.wait(0)
        .program(0, 0)
        .wait(0)
        .note_on(0, 60, 100)
        .wait(30)
        .note_off(0, 60, 0)
        .wait(30)
        .end_of_track();
    fx::Stream drums;
    drums.wait(15).note_on(9, 38, 120).wait(10).note_off(9, 38, 0).wait(0).end_of_track();
    fx::Song two_tracks;
    two_tracks.tracks = {melody.bytes(), drums.bytes()};
    auto hmp = vek_music::Hmp::parse(fx::build(two_tracks));
    ASSERT_TRUE(hmp) << hmp.error().message();
    OplBank bank = bank_of(quick_patch(1));
    bank.insert_drum(38, quick_patch(2));
    opl_audio::Opl2 chip;
    auto seq = start(chip, hmp->to_opl_events(), bank);
    std::vector<StereoFrame> out(15 * rate / 120 + 10);
    seq.render(out);
    EXPECT_EQ(chip.channels[0].carrier.waveform, 1);
    EXPECT_EQ(chip.channels[1].carrier.waveform, 2);
    EXPECT_TRUE(chip.channels[0].sounding() && chip.channels[1].sounding());
    const auto rest = render_all(seq, 10 * rate);
    EXPECT_TRUE(seq.finished());
    EXPECT_FALSE(chip.channels[0].sounding() || chip.channels[1].sounding());
    // The last note ends at tick 30 (0.25 s); the release is short.
    EXPECT_LT(out.size() + rest.size(), 30 * rate / 120 + 200);
}

} // namespace
