#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/sms/synth.h"
#include "support/smf_builder.h"

namespace {

namespace fx = vek_fixtures::smf;
using fx::Bytes;
using fx::Track;
using sms_audio::Instrument;
using sms_audio::InstrumentBank;
using sms_audio::SynthConfig;

float level(std::uint8_t s) { return (static_cast<float>(s) - 128.0f) / 128.0f; }

// An instrument that plays its samples one per output sample at note 60.
Instrument plain(Bytes samples, std::uint32_t rate = 22254) {
    Instrument inst;
    inst.samples = std::move(samples);
    inst.sample_rate = rate;
    inst.root_key = 60;
    return inst;
}

Instrument looped(Bytes samples, std::uint32_t loop_start, std::uint32_t loop_end,
                  std::uint32_t rate = 22254) {
    Instrument inst = plain(std::move(samples), rate);
    inst.loop_start = loop_start;
    inst.loop_end = loop_end;
    return inst;
}

InstrumentBank bank_of(std::uint8_t program, Instrument inst) {
    InstrumentBank bank;
    bank.insert(program, std::move(inst));
    return bank;
}

// The length of the song part of a render: with an empty bank no voice
// sounds, so there is no tail.
std::size_t song_samples(const Bytes& midi, SynthConfig config = {}) {
    const InstrumentBank empty;
    auto out = sms_audio::render(midi, empty, config);
    EXPECT_TRUE(out) << out.error().message();
    return out ? out->samples.size() : 0;
}

std::vector<float> render_samples(const Bytes& midi, const InstrumentBank& bank, SynthConfig config = {}) {
    auto out = sms_audio::render(midi, bank, config);
    EXPECT_TRUE(out) << out.error().message();
    return out ? out->samples : std::vector<float>{};
}

TEST(SmsSequencer, SampleCountsFollowFramesOfTheTempo) {
    struct Case {
        const char* what;
        std::uint16_t division;
        std::optional<std::uint32_t> tempo; // none: the default of 500000
        std::uint32_t ticks;
        std::uint32_t rate;
        std::size_t samples;
    };
    const std::vector<Case> cases = {
        // 29 frames a quarter, 1059/64 ticks a frame: 10733.14 samples, not half a second.
        {"quarter at 480 and 500000", 480, std::nullopt, 480, 22254, 10733},
        {"two quarters", 480, std::nullopt, 960, 22254, 21466},
        {"one tick a frame", 1, 33333, 1, 22254, 370},
        {"ten frames", 1, 20000, 10, 22254, 3700},
        {"tempo 0 counts as one frame a quarter", 1, 0, 3, 22254, 1110},
        {"twice the rate", 1, 33333, 1, 44508, 740},
    };
    for (const auto& c : cases) {
        Track t;
        if (c.tempo) t.tempo(0, *c.tempo);
        t.note_on(c.ticks, 0, 60, 1);
        SynthConfig config;
        config.sample_rate = c.rate;
        EXPECT_EQ(song_samples(fx::file(c.division, {t}), config), c.samples) << c.what;
    }

    // 48 ticks at 500000 (1073.31 samples), then 48 at 250000: 14 frames a
    // quarter, 2194/64 ticks a frame, 518.06 samples plus the carried 0.31.
    Track t;
    t.note_on(48, 0, 60, 1).tempo(0, 250000).note_on(48, 0, 60, 1);
    EXPECT_EQ(song_samples(fx::file(480, {t})), 1073u + 518u);
}

TEST(SmsSequencer, CarryKeepsTheTotalExact) {
    // Division 370 at one frame a quarter: 1000.5 samples a tick at this rate,
    // so the gaps alternate between 1000 and 1001 samples.
    SynthConfig config;
    config.sample_rate = 22265127;
    std::vector<std::size_t> totals;
    Track t;
    t.tempo(0, 33333);
    for (int notes = 1; notes <= 4; ++notes) {
        t.note_on(1, 0, 60, 1);
        totals.push_back(song_samples(fx::file(370, {t}), config));
    }
    EXPECT_EQ(totals, (std::vector<std::size_t>{1000, 2001, 3001, 4002}));
}

TEST(SmsSequencer, PlaysSamplesExactlyAtTheirOwnRate) {
    const Bytes samples = {128, 160, 96, 255, 0};
    const InstrumentBank bank = bank_of(0, plain(samples));
    // The note sounds for 8 samples; the instrument's 5 samples end before.
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 100).note_off(1, 0, 60)});
    const auto out = render_samples(midi, bank);
    std::vector<float> expected;
    for (auto s : samples)
        expected.push_back(level(s));
    expected.resize(370, 0.0f);
    EXPECT_EQ(out, expected);

    // Events on one tick all play before the next sample: the program change
    // comes first, so the note plays program 5 at once.
    const InstrumentBank five = bank_of(5, plain(samples));
    const Bytes changed =
        fx::file(1, {Track().tempo(0, 20000).program(0, 0, 5).note_on(0, 0, 60, 100).note_off(1, 0, 60)});
    EXPECT_EQ(render_samples(changed, five), expected);
}

TEST(SmsSequencer, ChannelsPlayTheirOwnProgramUntilChanged) {
    const Bytes samples(10, 255);
    const InstrumentBank bank = bank_of(9, plain(samples));
    const auto on9 =
        render_samples(fx::file(1, {Track().tempo(0, 20000).note_on(0, 9, 60, 100).end(1)}), bank);
    ASSERT_EQ(on9.size(), 370u);
    EXPECT_EQ(on9[0], level(255));

    const auto on3 =
        render_samples(fx::file(1, {Track().tempo(0, 20000).note_on(0, 3, 60, 100).end(1)}), bank);
    EXPECT_TRUE(std::all_of(on3.begin(), on3.end(), [](float v) { return v == 0.0f; }))
        << "program 3 has no instrument";
}

TEST(SmsSequencer, VelocityAndVolumeChooseTheAmplitudeRow) {
    Instrument inst = plain(Bytes(4, 255));
    inst.velocity_amp = true;
    const InstrumentBank bank = bank_of(0, inst);
    struct Case {
        std::uint8_t controller, value, velocity, row;
    };
    const std::vector<Case> cases = {
        {7, 64, 127, 64},
        {7, 127, 127, 127},
        {7, 127, 64, 64},
        {7, 100, 100, 78},
        {7, 1, 1, 0},
        // Only controller 7 sets the volume; a row beyond 127 keeps its low 7 bits.
        {10, 5, 127, 127},
        {7, 200, 127, 72}};
    for (const auto& c : cases) {
        const Bytes midi = fx::file(1, {Track()
                                            .tempo(0, 20000)
                                            .control(0, 0, c.controller, c.value)
                                            .note_on(0, 0, 60, c.velocity)
                                            .end(1)});
        auto out = sms_audio::render_diag(midi, bank, {}, {});
        ASSERT_TRUE(out) << out.error().message();
        ASSERT_EQ(out->notes.size(), 1u);
        EXPECT_EQ(out->notes[0].amp_row, c.row);
        const unsigned scaled = (127u - c.row) + (c.row + 1u) * 511u / 256u;
        EXPECT_EQ(out->samples[0], level(static_cast<std::uint8_t>(scaled)));
    }
    // Without velocity_amp every note plays at full scale.
    const InstrumentBank full = bank_of(0, plain(Bytes(4, 255)));
    auto out = sms_audio::render_diag(
        fx::file(1, {Track().tempo(0, 20000).control(0, 0, 7, 10).note_on(0, 0, 60, 5).end(1)}), full, {},
        {});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->notes[0].amp_row, 127);
    EXPECT_EQ(out->samples[0], level(255));
}

TEST(SmsSequencer, StepFollowsRateAndPitch) {
    Instrument inst = plain(Bytes(100000, 200), 11127);
    inst.root_key = 57;
    const InstrumentBank bank = bank_of(0, inst);
    const Bytes midi =
        fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 69, 9).note_on(1, 0, 45, 9).end(1)});
    auto out = sms_audio::render_diag(midi, bank, {}, {});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->notes.size(), 2u);
    EXPECT_DOUBLE_EQ(out->notes[0].step, 1.0); // half the rate, an octave up
    EXPECT_DOUBLE_EQ(out->notes[0].frequency, 440.0);
    EXPECT_DOUBLE_EQ(out->notes[1].step, 0.25);
    EXPECT_DOUBLE_EQ(out->notes[1].frequency, 110.0);
    EXPECT_EQ(out->notes[1].frame, 370u);
    EXPECT_DOUBLE_EQ(out->notes[1].time, 370.0 / 22254.0);
    EXPECT_EQ(out->notes[1].tick, 1u);
    EXPECT_EQ(out->notes[1].root_key, 57);
    EXPECT_EQ(out->notes[1].sample_rate, 11127u);
}

TEST(SmsSequencer, InstrumentFlagsReachTheVoice) {
    // Two samples at half the output rate: a step of 0.5. The same note twice
    // on one tick: replaced or sounding twice.
    struct Case {
        const char* what;
        bool interpolate, retrigger_replaces;
        std::vector<float> first;
        std::size_t voices;
    };
    const std::vector<Case> cases = {
        {"neither", false, false, {0.0f, 0.0f, 0.5f, 0.5f}, 2},
        {"interpolating", true, false, {0.0f, 0.25f, 0.5f, 0.5f}, 2},
        {"a repeated note replaces", false, true, {0.0f, 0.0f, 0.25f, 0.25f}, 1},
    };
    const Bytes midi =
        fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).note_on(0, 0, 60, 9).end(1)});
    for (const auto& c : cases) {
        Instrument inst = plain({128, 192}, 11127);
        inst.interpolate = c.interpolate;
        inst.retrigger_replaces = c.retrigger_replaces;
        const InstrumentBank bank = bank_of(0, inst);
        SynthConfig config;
        config.gain = 0.5f; // two voices at 0.5 stay below clipping
        auto seq = sms_audio::Sequencer::create(midi, bank, config);
        ASSERT_TRUE(seq) << c.what;
        std::vector<float> first = {seq->next().value_or(9.0f)};
        EXPECT_EQ(seq->mixer().slots().size(), c.voices) << c.what;
        for (int i = 0; i < 3; ++i)
            first.push_back(seq->next().value_or(9.0f));
        EXPECT_EQ(first, c.first) << c.what;
    }
}

TEST(SmsSequencer, NoteLogDescribesEachNote) {
    Instrument inst = looped(Bytes(300, 200), 100, 5000, 11127);
    inst.velocity_amp = true;
    inst.interpolate = true;
    InstrumentBank bank = bank_of(7, inst);
    Instrument no_loop = plain(Bytes(300, 200));
    no_loop.loop_start = 250;
    no_loop.loop_end = 250;
    bank.insert(8, no_loop);
    const Bytes midi = fx::file(1, {Track()
                                        .tempo(0, 20000)
                                        .program(0, 4, 7)
                                        .note_on(0, 4, 62, 33)
                                        .program(1, 4, 8)
                                        .note_on(0, 4, 50, 99)
                                        .end(1)});
    auto out = sms_audio::render_diag(midi, bank, {}, {});
    ASSERT_TRUE(out) << out.error().message();
    ASSERT_EQ(out->notes.size(), 2u);
    const auto& looping = out->notes[0];
    EXPECT_EQ(looping.channel, 4);
    EXPECT_EQ(looping.program, 7);
    EXPECT_EQ(looping.note, 62);
    EXPECT_EQ(looping.velocity, 33);
    EXPECT_EQ(looping.amp_row, 33);
    EXPECT_EQ(looping.loop_length, 200u) << "the loop end is cut to the sample count";
    EXPECT_TRUE(looping.velocity_amp);
    EXPECT_TRUE(looping.interpolate);
    EXPECT_TRUE(looping.played);
    const auto& plain_note = out->notes[1];
    EXPECT_EQ(plain_note.program, 8);
    EXPECT_EQ(plain_note.note, 50);
    EXPECT_EQ(plain_note.velocity, 99);
    EXPECT_EQ(plain_note.loop_length, 0u);
    EXPECT_FALSE(plain_note.velocity_amp);
    EXPECT_FALSE(plain_note.interpolate);
    EXPECT_EQ(plain_note.frame, 370u);
}

TEST(SmsSequencer, ReleaseLengthFollowsTheUnits) {
    struct Case {
        std::uint8_t units;
        std::uint32_t rate;
        std::uint32_t release;
    };
    const std::vector<Case> cases = {{0, 22254, 0}, {63, 22254, 23310}, {1, 44100, 733}, {63, 11127, 11655}};
    const InstrumentBank bank = bank_of(0, looped(Bytes(1000, 200), 0, 1000));
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(1)});
    for (const auto& c : cases) {
        SynthConfig config;
        config.release_units = c.units;
        config.sample_rate = c.rate;
        auto seq = sms_audio::Sequencer::create(midi, bank, config);
        ASSERT_TRUE(seq);
        ASSERT_TRUE(seq->next());
        ASSERT_EQ(seq->mixer().slots().size(), 1u);
        EXPECT_EQ(seq->mixer().slots()[0].voice.release, c.release) << int(c.units) << " at " << c.rate;
    }
}

TEST(SmsSequencer, ReleaseTailFollowsTheSong) {
    // A square wave: released, it waits for the next crossing and fades.
    Bytes square(40, 192);
    std::fill(square.begin() + 20, square.end(), 64);
    const InstrumentBank bank = bank_of(0, looped(square, 0, 40));
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(1)});
    SynthConfig config;
    config.release_units = 1; // 370 samples
    const auto out = render_samples(midi, bank, config);
    // The song, 370 samples of release countdown that end on the square's
    // 20th sample, where it crosses zero, and the fade from there.
    ASSERT_EQ(out.size(), 370u + 370 + 8);
    EXPECT_EQ(out[739], 0.5f);
    EXPECT_EQ(out[740], -0.5f);
    EXPECT_EQ(out[741], -0.25f);
    EXPECT_EQ(out.back(), -0.00390625f);

    // The tail stops after four seconds even while voices sound: a loop that
    // lasts 10000 output samples at this step never crosses zero in time.
    const InstrumentBank slow = bank_of(0, looped(Bytes(100, 192), 0, 100, 10));
    config.sample_rate = 1000;
    config.release_units = 0;
    const auto cut =
        render_samples(fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(2)}), slow, config);
    EXPECT_EQ(cut.size(), 33u + 4000u);
}

TEST(SmsSequencer, ConfigurationSetsTheVoiceGainAndTheMixerPolicy) {
    // Every voice plays 127/128 at full scale and loops, so the first sample
    // is the number of sounding voices times the voice gain.
    const InstrumentBank bank = bank_of(0, looped(Bytes(10, 255), 0, 10));
    const float each = 127.0f / 128.0f;
    auto config = [](float gain, std::uint8_t threshold, std::uint8_t max_voices, bool steal) {
        SynthConfig c;
        c.gain = gain;
        c.voice_threshold = threshold;
        c.max_voices = max_voices;
        c.steal_releasing = steal;
        c.release_units = 1; // a released voice sounds on for 370 samples
        return c;
    };
    const Track three =
        Track().tempo(0, 20000).note_on(0, 0, 60, 9).note_on(0, 0, 61, 9).note_on(0, 0, 62, 9);
    // The first note is released at once; the second comes while it still sounds.
    const Track released =
        Track().tempo(0, 20000).note_on(0, 0, 60, 9).note_off(0, 0, 60).note_on(0, 0, 61, 9);
    struct Case {
        const char* what;
        SynthConfig config;
        Track track;
        std::size_t voices;
        float first;
    };
    const std::vector<Case> cases = {
        {"the gain is shared by threshold voices", config(1.0f, 4, 0, false), three, 3, 0.75f * each},
        {"a threshold of 0 counts as 1", config(0.25f, 0, 0, false), three, 3, 0.75f * each},
        {"the voice limit drops the third note", config(0.25f, 1, 2, false), three, 2, 0.5f * each},
        {"from the threshold a releasing voice is taken", config(0.25f, 1, 8, true), released, 1,
         0.25f * each},
        {"without stealing both sound", config(0.25f, 1, 8, false), released, 2, 0.5f * each},
    };
    for (const auto& c : cases) {
        Track track = c.track;
        const Bytes midi = fx::file(1, {track.end(1)});
        auto seq = sms_audio::Sequencer::create(midi, bank, c.config);
        ASSERT_TRUE(seq) << c.what;
        EXPECT_EQ(seq->next(), c.first) << c.what;
        EXPECT_EQ(seq->mixer().slots().size(), c.voices) << c.what;
    }
}

TEST(SmsSequencer, NoteOffEventsReleaseTheirVoices) {
    // A square wave of 10 samples, held for one tick of 370 samples: the
    // note-off waits for the next zero crossing, the wave's first sample
    // after its negative half, and fades from there; the song then runs on
    // in silence.
    Bytes square(10, 192);
    std::fill(square.begin() + 5, square.end(), 64);
    const InstrumentBank bank = bank_of(0, looped(square, 0, 10));
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).note_off(1, 0, 60).end(2)});
    std::vector<float> expected;
    for (std::size_t i = 0; i < 370; ++i)
        expected.push_back(i % 10 < 5 ? 0.5f : -0.5f);
    for (float v = 0.5f; v >= 1.0f / 256.0f; v /= 2.0f)
        expected.push_back(v);
    expected.resize(3 * 370, 0.0f);
    EXPECT_EQ(render_samples(midi, bank), expected);
}

TEST(SmsSequencer, RenderMakesRoomForTheTailAtOnce) {
    // 300 frames of song, five seconds, and a short tail: the samples stay
    // in the room made for the song and four seconds of tail, not moved into
    // twice the song's.
    const InstrumentBank bank = bank_of(0, looped(Bytes(10, 255), 0, 10));
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(300)});
    SynthConfig config;
    config.release_units = 1;
    auto out = sms_audio::render(midi, bank, config);
    ASSERT_TRUE(out) << out.error().message();
    ASSERT_GT(out->samples.size(), 300u * 370);
    EXPECT_LE(out->samples.capacity(), 300u * 370 + 4 * 22254);
}

TEST(SmsSequencer, EmptySongsRenderNothing) {
    const InstrumentBank bank = bank_of(0, plain(Bytes(10, 255)));
    EXPECT_TRUE(render_samples(fx::header(96), bank).empty());
    EXPECT_TRUE(render_samples(fx::file(96, {Track().program(0, 0, 0).end(0)}), bank).empty());
}

TEST(SmsSequencer, ClippingIsCountedAndClamped) {
    const InstrumentBank bank = bank_of(0, looped(Bytes(10, 255), 0, 10));
    SynthConfig config;
    config.gain = 2.0f;
    const Bytes midi = fx::file(
        1, {Track().tempo(0, 20000).program(0, 1, 0).note_on(0, 0, 60, 9).note_on(0, 1, 60, 9).end(2)});
    auto out = sms_audio::render_diag(midi, bank, config, {});
    ASSERT_TRUE(out) << out.error().message();
    ASSERT_GE(out->samples.size(), 740u);
    EXPECT_TRUE(
        std::all_of(out->samples.begin(), out->samples.begin() + 740, [](float v) { return v == 1.0f; }));
    EXPECT_GE(out->clip_count, 740u);
    EXPECT_EQ(out->clips.size(), 512u);
    EXPECT_EQ(out->peak, 4.0f * 127.0f / 128.0f);
    EXPECT_EQ(out->clips[3].frame, 3u);
    EXPECT_DOUBLE_EQ(out->clips[3].time, 3.0 / 22254.0);
    EXPECT_EQ(out->clips[3].ids, (std::vector<sms_audio::VoiceId>{{0, 60, 0}, {1, 60, 0}}));
    EXPECT_EQ(out->clips[3].peak, out->peak);

    // The plain render gives the same samples.
    auto plain_out = sms_audio::render(midi, bank, config);
    ASSERT_TRUE(plain_out);
    EXPECT_EQ(plain_out->samples, out->samples);
}

TEST(SmsSequencer, FilterChoosesWhichNotesSound) {
    InstrumentBank bank;
    bank.insert(3, plain(Bytes(4, 192)));
    bank.insert(4, plain(Bytes(4, 160)));
    const Bytes midi = fx::file(
        1, {Track().tempo(0, 20000).note_on(0, 3, 60, 9).note_on(0, 4, 60, 9).note_on(0, 5, 60, 9).end(1)});
    struct Case {
        const char* what;
        sms_audio::VoiceFilter filter;
        float first;
        std::vector<bool> played;
    };
    const std::vector<Case> cases = {
        {"channel 3", {1, 3, false, 0}, 0.5f, {true, false}},
        {"program 4 on any channel", {0, 9, true, 4}, 0.25f, {false, true}},
        {"channel 3 and program 4", {1, 3, true, 4}, 0.0f, {false, false}},
        {"everything", {2, 9, true, 9}, 0.75f, {true, true}},
        {"no filter", {}, 0.75f, {true, true}},
    };
    for (const auto& c : cases) {
        auto out = sms_audio::render_diag(midi, bank, {}, c.filter);
        ASSERT_TRUE(out) << c.what;
        // Channel 5 plays program 5, which has no instrument: no log entry.
        std::vector<bool> played;
        for (const auto& n : out->notes)
            played.push_back(n.played);
        EXPECT_EQ(played, c.played) << c.what;
        EXPECT_EQ(out->samples.at(0), c.first) << c.what;
    }
}

TEST(SmsSequencer, SongsBeyondAWavFileFailBeforeRendering) {
    // One delta of many ticks, each a frame of 370 samples: 2^28 - 1 ticks,
    // and the fewest ticks that, with the four seconds (89016 samples) of
    // release tail a held note may add, pass the 2147483629 samples of a
    // 16-bit WAV file. The count refused is that of the song and the tail.
    struct Case {
        std::uint32_t ticks;
        std::string samples;
    };
    const std::vector<Case> cases = {{0x0FFFFFFF, "99321207365"}, {5803770, "2147483916"}};
    const InstrumentBank held = bank_of(0, looped(Bytes(10, 255), 0, 10));
    for (const auto& c : cases) {
        const Bytes midi =
            fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 1).note_on(c.ticks, 0, 61, 1)});
        const std::string text = "song renders " + c.samples +
                                 " samples, more than the 2147483629 that a 16-bit WAV file can hold";
        auto out = sms_audio::render(midi, held, {});
        ASSERT_FALSE(out) << c.ticks;
        EXPECT_EQ(out.error().kind(), sms_audio::Error::Kind::SongTooLong);
        EXPECT_EQ(out.error().message(), text);
        auto diag = sms_audio::render_diag(midi, held, {}, {});
        ASSERT_FALSE(diag) << c.ticks;
        EXPECT_EQ(diag.error().message(), text);
    }

    const InstrumentBank empty;
    auto bad = sms_audio::render(Bytes{'M', 'T', 'h', 'd'}, empty, {});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "malformed SMF: missing MThd");
}

TEST(SmsSequencer, LongestRenderBoundsTheSamplesOfEveryRender) {
    // The refusal rests on this bound: a render has at most the song and
    // four seconds of tail, reached when a voice sounds through the whole
    // tail.
    struct Case {
        const char* what;
        Bytes midi;
        InstrumentBank bank;
        std::uint32_t rate;
        std::uint64_t longest;
        std::size_t samples;
    };
    const Bytes one_tick = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(1)});
    const std::vector<Case> cases = {
        {"no voice, no tail", one_tick, InstrumentBank{}, 1000, 16 + 4000, 16},
        {"a one-shot voice ends in the song", one_tick, bank_of(0, plain(Bytes(10, 255))), 1000, 16 + 4000,
         16},
        {"a slow loop sounds through the tail", one_tick, bank_of(0, looped(Bytes(100, 192), 0, 100, 10)),
         1000, 16 + 4000, 16 + 4000},
        {"rate 0 has no tail", one_tick, bank_of(0, looped(Bytes(100, 192), 0, 100, 10)), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SynthConfig config;
        config.sample_rate = c.rate;
        auto seq = sms_audio::Sequencer::create(c.midi, c.bank, config);
        ASSERT_TRUE(seq) << c.what;
        EXPECT_EQ(seq->longest_render(), c.longest) << c.what;
        EXPECT_EQ(render_samples(c.midi, c.bank, config).size(), c.samples) << c.what;
    }
}

TEST(SmsSequencer, ReleaseTailCountsTowardsTheWavLimit) {
    // At a rate of billions the four seconds of tail alone pass the limit,
    // however short the song: every entry point refuses before it renders
    // (a render that went ahead would hold gigabytes). A song of no samples
    // whose tail just fits still renders.
    const Bytes one_tick = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(1)});
    const Bytes at_once = fx::file(1, {Track().note_on(0, 0, 60, 9).end(0)});
    struct Case {
        const char* what;
        const Bytes& midi;
        std::uint32_t rate;
        std::uint8_t release_units;
        // The refused count, or none when it renders.
        std::optional<std::string> samples;
    };
    const std::vector<Case> cases = {
        {"one tick at the largest rate", one_tick, 4294967295u, 63, "17251278270"},
        {"a tail one sample past the limit", at_once, 536870908, 0, "2147483632"},
        {"a tail just within the limit", at_once, 536870907, 0, std::nullopt},
    };
    // A held loop of silence: released without a countdown, it fades out
    // within a few samples.
    const InstrumentBank bank = bank_of(0, looped(Bytes(10, 128), 0, 10));
    for (const auto& c : cases) {
        SynthConfig config;
        config.sample_rate = c.rate;
        config.release_units = c.release_units;
        auto out = sms_audio::render(c.midi, bank, config);
        auto diag = sms_audio::render_diag(c.midi, bank, config, {});
        auto loop = sms_audio::LoopRender::create(c.midi, bank, config);
        if (!c.samples) {
            ASSERT_TRUE(out) << c.what << ": " << out.error().message();
            EXPECT_LE(out->samples.size(), sms_audio::max_render_samples()) << c.what;
            EXPECT_TRUE(diag) << c.what;
            EXPECT_TRUE(loop) << c.what;
            continue;
        }
        const std::string text = "song renders " + *c.samples +
                                 " samples, more than the 2147483629 that a 16-bit WAV file can hold";
        ASSERT_FALSE(out) << c.what;
        EXPECT_EQ(out.error().kind(), sms_audio::Error::Kind::SongTooLong) << c.what;
        EXPECT_EQ(out.error().message(), text) << c.what;
        ASSERT_FALSE(diag) << c.what;
        EXPECT_EQ(diag.error().message(), text) << c.what;
        ASSERT_FALSE(loop) << c.what;
        EXPECT_EQ(loop.error().message(), text) << c.what;
    }
}

TEST(SmsLoopRender, RestartsTheSongAtItsEnd) {
    const Bytes samples = {192, 64, 160};
    const InstrumentBank bank = bank_of(0, plain(samples));
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(1)});
    auto loop = sms_audio::LoopRender::create(midi, bank, {});
    ASSERT_TRUE(loop);
    std::vector<float> out(800, 9.0f);
    loop->fill(out);
    EXPECT_FALSE(loop->finished());
    std::vector<float> period = {0.5f, -0.5f, 0.25f};
    period.resize(370, 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], period[i % 370]) << i;
}

TEST(SmsLoopRender, EveryPassStartsWithTheSongsFirstSettings) {
    // The song changes program, volume and tempo halfway and leaves a
    // fraction of a sample at its end; its voices end before it does. Each
    // pass must sound like the first: the program, volume, tempo and carry
    // start over.
    Instrument loud = plain(Bytes(4, 255));
    loud.velocity_amp = true;
    InstrumentBank bank = bank_of(0, loud);
    bank.insert(5, plain(Bytes(4, 192)));
    const Bytes midi = fx::file(1, {Track()
                                        .note_on(0, 0, 60, 127)
                                        .control(1, 0, 7, 64)
                                        .program(0, 0, 5)
                                        .tempo(0, 40000)
                                        .note_on(0, 0, 60, 127)
                                        .end(1)});
    SynthConfig config;
    config.sample_rate = 22255;
    const auto pass = render_samples(midi, bank, config);
    ASSERT_FALSE(pass.empty());
    auto loop = sms_audio::LoopRender::create(midi, bank, config);
    ASSERT_TRUE(loop);
    std::vector<float> out(3 * pass.size());
    loop->fill(out);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], pass[i % pass.size()]) << i;
}

TEST(SmsLoopRender, HeldVoicesSoundOnAcrossTheRestart) {
    // A held looping note: at the restart it is marked stale and the same
    // note on tick 0 takes its slot, with a fresh voice.
    Bytes ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(100 + i);
    const InstrumentBank bank = bank_of(0, looped(ramp, 0, 100));
    const Bytes midi = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).end(1)});
    auto loop = sms_audio::LoopRender::create(midi, bank, {});
    ASSERT_TRUE(loop);
    std::vector<float> out(370 * 3);
    loop->fill(out);
    ASSERT_EQ(loop->sequencer().mixer().slots().size(), 1u);
    EXPECT_EQ(out[369], level(169));
    EXPECT_EQ(out[370], level(100)) << "the fresh voice starts at its first sample";
    EXPECT_EQ(out[740], level(100));

    // A second note that is not replayed keeps sounding as a stale voice.
    const Bytes two = fx::file(1, {Track().tempo(0, 20000).note_on(0, 0, 60, 9).note_on(1, 0, 61, 9).end(0)});
    auto both = sms_audio::LoopRender::create(two, bank, {});
    ASSERT_TRUE(both);
    std::vector<float> more(400);
    both->fill(more);
    const auto& slots = both->sequencer().mixer().slots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_FALSE(slots[0].stale);
    EXPECT_TRUE(slots[1].stale);
    EXPECT_FALSE(slots[1].voice.is_releasing());
}

TEST(SmsLoopRender, SongsWithoutSamplesWriteZeros) {
    const InstrumentBank bank = bank_of(0, looped(Bytes(10, 255), 0, 10));
    const std::vector<Bytes> songs = {
        fx::header(96),
        fx::file(96, {Track().note_on(0, 0, 60, 9).end(0)}),
    };
    for (const auto& midi : songs) {
        auto loop = sms_audio::LoopRender::create(midi, bank, {});
        ASSERT_TRUE(loop);
        std::vector<float> out(50, 9.0f);
        loop->fill(out);
        EXPECT_TRUE(loop->finished());
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
        std::vector<float> none;
        loop->fill(none);
    }
}

} // namespace
