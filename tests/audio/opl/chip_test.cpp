#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "audio/opl/opl2.h"
#include "audio/opl/opl3.h"
#include "support/internal_failure.h"

namespace {

using opl_audio::Channel;
using opl_audio::EnvStage;
using opl_audio::Operator;
using opl_audio::OperatorPatch;
using opl_audio::OplPatch;

// A channel output value as render_frame scales it at gain 1.
float scaled(std::int32_t v) { return static_cast<float>(v) / 32768.0f; }

// Multiplier 1, attack 15, no decay, sustain level 0, sustaining: the operator
// is at full level from its first advance on.
OperatorPatch loud(std::uint8_t waveform = 0) {
    OperatorPatch p;
    p.multiplier = 1;
    p.attack_rate = 15;
    p.sustaining = true;
    p.waveform = waveform;
    return p;
}

// Starts a note on a chip channel the way the sequencer does.
void key_on(Channel& c) {
    c.modulator.stage = EnvStage::Attack;
    c.carrier.stage = EnvStage::Attack;
}

std::vector<float> render_left(opl_audio::Chip& chip, std::size_t frames, float gain = 1.0f) {
    std::vector<float> out;
    for (std::size_t i = 0; i < frames; ++i)
        out.push_back(chip.render_frame(gain).left);
    return out;
}

TEST(OplChip, FreshChipsAreSilentAndCount) {
    opl_audio::Opl2 opl2;
    opl_audio::Opl3 opl3;
    for (float gain : {0.0f, 1.0f, 2.0f, -3.0f}) {
        const auto a = opl2.render_frame(gain);
        const auto b = opl3.render_frame(gain);
        EXPECT_EQ(a.left, 0.0f);
        EXPECT_EQ(a.right, 0.0f);
        EXPECT_EQ(b.left, 0.0f);
        EXPECT_EQ(b.right, 0.0f);
    }
    EXPECT_EQ(opl2.am_counter, 4u);
    EXPECT_EQ(opl2.pm_counter, 4u);
    for (int i = 4; i < 13440; ++i)
        opl2.render_frame(1.0f);
    EXPECT_EQ(opl2.am_counter, 0u) << "the tremolo counter wraps after 13440 frames";
    EXPECT_EQ(opl2.pm_counter, 13440u % 8192u) << "the vibrato counter after 8192";

    const Operator fresh;
    EXPECT_EQ(fresh.envelope, 511);
    EXPECT_EQ(fresh.stage, EnvStage::Off);
    EXPECT_TRUE(fresh.sustaining);
    EXPECT_EQ(opl2.channels.size(), 9u);
    EXPECT_EQ(opl3.channel_count(), 18u);
    for (const auto& flags : opl3.outputs)
        EXPECT_TRUE(flags.left && flags.right);
}

// fnum 256 at block 2 with multiplier 1 steps the phase by 2^20: the
// waveform index is the frame number. The modulator stays Off (silent).
TEST(OplChip, WaveformsFrameByFrame) {
    struct Case {
        std::uint8_t waveform;
        // Frames 1, 255, 256, 512, 767, 768: logsin[1] gives 37, the peak
        // 4084, logsin[0] gives 12.
        std::array<std::int32_t, 6> expected;
    };
    const std::vector<Case> cases = {
        {0, {37, 4084, 4084, -12, -4084, -4084}}, {1, {37, 4084, 4084, 0, 0, 0}},
        {2, {37, 4084, 4084, 12, 4084, 4084}},    {3, {37, 4084, 0, 12, 4084, 0}},
        {7, {37, 4084, 0, 12, 4084, 0}},
    };
    for (const auto& c : cases) {
        opl_audio::Opl2 chip;
        OplPatch patch;
        patch.carrier = loud(c.waveform);
        chip.apply_patch(0, patch);
        chip.set_frequency(0, 256, 2);
        chip.channels[0].carrier.stage = EnvStage::Attack;
        const auto out = render_left(chip, 768);
        const std::array<std::size_t, 6> frames = {1, 255, 256, 512, 767, 768};
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(out[frames[i] - 1], scaled(c.expected[i]))
                << "waveform " << int{c.waveform} << " frame " << frames[i];
        EXPECT_EQ(chip.channels[0].carrier.stage, EnvStage::Sustain);
    }
}

// Two small patches, rendered on channel 0 of an OPL2 and on channel 5 of an
// OPL3, against frames worked out by hand from the operator and channel rules.
TEST(OplChip, PatchesFrameByFrame) {
    struct Case {
        const char* what;
        OplPatch patch;
        std::uint16_t fnum;
        std::uint8_t block;
        std::uint32_t am_counter, pm_counter;
        std::vector<std::pair<std::size_t, std::int32_t>> frames; // frame number, channel output
        EnvStage carrier_after;
        std::uint32_t advances_after; // of both operators, once the carrier is Off
    };
    OplPatch fm;
    fm.modulator = {
        .multiplier = 2, .total_level = 20, .attack_rate = 12, .decay_rate = 5, .sustain_level = 3};
    fm.modulator.sustaining = true;
    fm.carrier = {.multiplier = 1, .attack_rate = 13, .decay_rate = 3, .sustain_level = 6, .waveform = 1};
    fm.carrier.sustaining = true;
    fm.feedback = 5;
    fm.connection = 0;

    OplPatch additive;
    additive.modulator = {.key_scale_rate = true,
                          .tremolo = true,
                          .vibrato = true,
                          .multiplier = 1,
                          .total_level = 10,
                          .attack_rate = 10,
                          .decay_rate = 7,
                          .sustain_level = 15,
                          .release_rate = 9,
                          .waveform = 2,
                          .key_scale_level = 2};
    additive.carrier = {.tremolo = true,
                        .vibrato = true,
                        .multiplier = 3,
                        .total_level = 4,
                        .attack_rate = 11,
                        .decay_rate = 9,
                        .sustain_level = 15,
                        .release_rate = 8,
                        .waveform = 0,
                        .key_scale_level = 3};
    additive.connection = 1;
    OplPatch fm_connection_2 = fm;
    fm_connection_2.connection = 2; // only 1 adds the operators
    const std::vector<std::pair<std::size_t, std::int32_t>> fm_frames = {
        {1, 0},     {2, 26},  {3, 39},     {4, 219},    {5, 636},
        {10, 3860}, {100, 0}, {500, 4074}, {1000, 573}, {3000, 0}};

    const std::vector<Case> cases = {
        {"modulator with feedback into a half-sine carrier", fm, 0x200, 4, 0, 0, fm_frames, EnvStage::Decay,
         0},
        {"connection 2 modulates as 0 does", fm_connection_2, 0x200, 4, 0, 0, fm_frames, EnvStage::Decay, 0},
        {"both operators heard, vibrato, tremolo and key scaling, decaying to silence",
         additive,
         0x2A7,
         5,
         6000,
         100,
         {{1, 0}, {2, 0}, {3, 2}, {4, 10}, {5, 32}, {10, 317}, {100, 370}, {500, 196}, {1000, 82}, {5000, 0}},
         EnvStage::Off,
         5505},
    };
    for (const auto& c : cases) {
        opl_audio::Opl2 opl2;
        opl_audio::Opl3 opl3;
        opl2.am_counter = opl3.am_counter = c.am_counter;
        opl2.pm_counter = opl3.pm_counter = c.pm_counter;
        opl2.apply_patch(0, c.patch);
        opl2.set_frequency(0, c.fnum, c.block);
        key_on(opl2.channels[0]);
        opl3.apply_patch(5, c.patch);
        opl3.set_frequency(5, c.fnum, c.block);
        key_on(opl3.channels[5]);
        std::size_t frame = 0;
        for (const auto& [n, expected] : c.frames) {
            opl_audio::StereoFrame a, b;
            while (frame < n) {
                a = opl2.render_frame(1.0f);
                b = opl3.render_frame(1.0f);
                ++frame;
            }
            EXPECT_EQ(a.left, scaled(expected)) << c.what << ", frame " << n;
            EXPECT_EQ(a.right, a.left);
            EXPECT_EQ(b.left, scaled(expected)) << c.what << ", OPL3 frame " << n;
            EXPECT_EQ(b.right, b.left);
        }
        for (int i = 0; i < 20000; ++i)
            opl2.render_frame(1.0f);
        const auto& ch = opl2.channels[0];
        EXPECT_EQ(ch.carrier.stage, c.carrier_after) << c.what;
        EXPECT_EQ(ch.carrier.env_counter, ch.modulator.env_counter) << c.what;
        if (c.carrier_after == EnvStage::Off) {
            EXPECT_EQ(ch.carrier.env_counter, c.advances_after)
                << c.what << ": a silent channel stops advancing";
        }
    }
}

TEST(OplChip, EnvelopeStages) {
    // Attack 15 reaches 0 at once; attack 0 never leaves Attack unless already at 0.
    {
        Operator op;
        op.apply_patch(loud());
        op.stage = EnvStage::Attack;
        op.advance(0, 0, 0);
        EXPECT_EQ(op.envelope, 0);
        EXPECT_EQ(op.stage, EnvStage::Decay);
    }
    {
        Operator op;
        op.stage = EnvStage::Attack;
        for (int i = 0; i < 5000; ++i)
            op.advance(0, 0, 0);
        EXPECT_EQ(op.stage, EnvStage::Attack);
        EXPECT_EQ(op.envelope, 511);
        op.envelope = 0;
        op.advance(0, 0, 0);
        EXPECT_EQ(op.stage, EnvStage::Decay);
    }
    // Sustain level 15, not sustaining, decay 15 (rate 60: +8 at every even
    // count): 511 is reached at count 128, where the release starts, and the
    // next step ends in Off.
    {
        OperatorPatch p = loud();
        p.decay_rate = 15;
        p.sustain_level = 15;
        p.sustaining = false;
        Operator op;
        op.apply_patch(p);
        EXPECT_EQ(op.sustain_attenuation, 511);
        op.stage = EnvStage::Attack;
        std::uint16_t last = 0;
        for (int i = 1; i < 128; ++i) {
            op.advance(0, 0, 0);
            ASSERT_EQ(op.stage, EnvStage::Decay) << i;
            ASSERT_GE(op.envelope, last);
            last = op.envelope;
        }
        EXPECT_EQ(op.envelope, 504);
        op.advance(0, 0, 0);
        EXPECT_EQ(op.stage, EnvStage::Release);
        EXPECT_EQ(op.envelope, 511);
        op.advance(0, 0, 0);
        EXPECT_EQ(op.stage, EnvStage::Off);
    }
    // Sustain level 4, sustaining: held at 64 from count 16 on; a release at
    // rate 15 then climbs 8 per even count.
    {
        OperatorPatch p = loud();
        p.decay_rate = 15;
        p.sustain_level = 4;
        p.release_rate = 15;
        Operator op;
        op.apply_patch(p);
        op.stage = EnvStage::Attack;
        for (int i = 0; i < 16; ++i)
            op.advance(0, 0, 0);
        EXPECT_EQ(op.stage, EnvStage::Sustain);
        EXPECT_EQ(op.envelope, 64);
        for (int i = 0; i < 1000; ++i)
            op.advance(0, 0, 0);
        EXPECT_EQ(op.envelope, 64);
        op.stage = EnvStage::Release;
        op.advance(0, 0, 0); // count 1017
        op.advance(0, 0, 0); // count 1018
        EXPECT_EQ(op.envelope, 72);
        EXPECT_EQ(op.stage, EnvStage::Release);
    }
}

TEST(OplChip, PatchAndTuning) {
    OplPatch p;
    p.modulator = loud();
    p.carrier = loud();
    p.carrier.key_scale_level = 3;
    p.modulator.key_scale_level = 1;
    p.carrier.sustain_level = 7;
    p.feedback = 3;
    p.connection = 1;
    Channel c;
    c.apply_patch(p);
    EXPECT_EQ(c.feedback, 3);
    EXPECT_EQ(c.connection, 1);
    EXPECT_EQ(c.carrier.sustain_attenuation, 112);

    c.set_frequency(0x3FF, 7);
    EXPECT_EQ(c.carrier.ksl_attenuation, 224);
    EXPECT_EQ(c.modulator.ksl_attenuation, 112);
    EXPECT_EQ(c.carrier.key_code, 15);
    EXPECT_EQ(c.carrier.step, 1023u << 17);
    c.set_frequency(0x3FF, 0);
    EXPECT_EQ(c.carrier.ksl_attenuation, 0);
    EXPECT_EQ(c.carrier.key_code, 1);

    // A patch applied after tuning keeps the old step until the next tuning,
    // and clears the level offset; phase, envelope and stage stay.
    c.carrier.level_offset = 9;
    c.carrier.phase = 12345;
    c.carrier.envelope = 77;
    c.carrier.stage = EnvStage::Release;
    p.carrier.multiplier = 2;
    c.apply_patch(p);
    EXPECT_EQ(c.carrier.step, 1023u << 10);
    EXPECT_EQ(c.carrier.level_offset, 0);
    EXPECT_EQ(c.carrier.phase, 12345u);
    EXPECT_EQ(c.carrier.envelope, 77);
    EXPECT_EQ(c.carrier.stage, EnvStage::Release);
    c.set_frequency(0x3FF, 0);
    EXPECT_EQ(c.carrier.step, 1023u << 11);
}

// The tuning arithmetic is 32-bit and wrapping, with the key code and the key
// scaling reading only their register bits, so a frequency number beyond 10
// bits or a block beyond 7 tunes without complaint.
TEST(OplChip, TuningBeyondTheRegisterWidths) {
    struct Case {
        std::uint16_t fnum;
        std::uint8_t block, multiplier;
        std::uint32_t step;
        std::uint8_t key_code;
        std::uint16_t ksl;           // key scale level 3: the whole base
        std::uint32_t vibrato_phase; // after one advance at vibrato step 2
    };
    const std::vector<Case> cases = {
        {0xFFFF, 7, 1, 0xFFFE0000u, 15, 224, 0x1FC0000u},      // (0xFFFF << 16) × 2 wraps
        {0x400, 0, 15, 0x80000u * 30, 0, 0, 0xF0F000u},        // bit 9 clear, top bits 0
        {0x7FF, 7, 14, 0x7FF0000u * 30, 15, 224, 0xF0B40000u}, // top bits of fnum 0x7FF: 15
        {0x3FF, 20, 1, 0xC0000000u, 9, 128, 0x80000000u},      // (7 << 29) × 2; block 20 counts as 4
        {0x001, 31, 1, 0, 14, 0, 0},                           // shifted out entirely
    };
    for (const auto& c : cases) {
        Operator op;
        OperatorPatch p = loud();
        p.multiplier = c.multiplier;
        p.key_scale_level = 3;
        op.apply_patch(p);
        op.set_frequency(c.fnum, c.block);
        EXPECT_EQ(op.step, c.step) << c.fnum << " " << int{c.block};
        EXPECT_EQ(op.key_code, c.key_code) << c.fnum << " " << int{c.block};
        EXPECT_EQ(op.ksl_attenuation, c.ksl) << c.fnum << " " << int{c.block};
        // The vibrato path shifts by the block too: fnum + (fnum >> 7) / 2.
        op.vibrato = true;
        op.advance(0, 0, 2);
        EXPECT_EQ(op.phase, c.vibrato_phase) << c.fnum << " " << int{c.block};
    }
}

TEST(OplChip, VibratoSteps) {
    struct Case {
        std::uint16_t fnum;
        std::array<std::uint32_t, 8> m; // the deviated frequency number at steps 0 to 7
    };
    const std::vector<Case> cases = {
        {512, {512, 513, 514, 513, 512, 511, 510, 511}},
        // 128 >> 7 is 1; halved it is 0 upwards and -1 downwards.
        {128, {128, 128, 128, 128, 128, 128, 127, 128}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        for (std::uint8_t v = 0; v < 8; ++v) {
            Operator op;
            OperatorPatch p = loud();
            p.vibrato = true;
            op.apply_patch(p);
            op.set_frequency(c.fnum, 0);
            op.advance(0, 0, v);
            EXPECT_EQ(op.phase, c.m[v] << 10) << c.fnum << " step " << int{v};
            // Vibrato steps 8 and above wrap.
            Operator wrapped = op;
            wrapped.phase = 0;
            wrapped.advance(0, 0, static_cast<std::uint8_t>(v + 8));
            EXPECT_EQ(wrapped.phase, op.phase);
        }
}

// The peak frame of a tremolo carrier at several tremolo counter values:
// attenuation 8 × A on top of the peak.
TEST(OplChip, TremoloTriangle) {
    struct Case {
        std::uint32_t am_counter; // at the rendered frame
        std::int32_t expected;
    };
    // A = 6: attenuation 48 gives 3588; A = 3: 24 gives (exp[231] × 2 + 2048) = 3828.
    const std::vector<Case> cases = {{0, 4084},       {104 << 6, 3588}, {105 << 6, 3588},
                                     {60 << 6, 3828}, {13439, 4084},    {200 << 6, 4084}};
    for (const auto& c : cases) {
        opl_audio::Opl2 chip;
        OplPatch p;
        p.carrier = loud();
        p.carrier.tremolo = true;
        chip.apply_patch(3, p);
        chip.set_frequency(3, 256, 2);
        chip.channels[3].carrier.stage = EnvStage::Attack;
        chip.am_counter = (c.am_counter + 13440 - 255) % 13440;
        const auto out = render_left(chip, 256);
        EXPECT_EQ(out[255], scaled(c.expected)) << c.am_counter;
    }
}

TEST(OplChip, Opl3OutputsAndGain) {
    OplPatch p;
    p.modulator = loud();
    p.carrier = loud();
    p.connection = 1; // both heard: 8168 at the peak
    opl_audio::Opl3 chip;
    chip.apply_patch(2, p);
    chip.set_frequency(2, 256, 2);
    key_on(chip.channels[2]);
    chip.set_output(2, true, false);
    auto out = render_left(chip, 255);
    auto frame = chip.render_frame(1.0f);
    EXPECT_EQ(frame.left, scaled(8168));
    EXPECT_EQ(frame.right, 0.0f) << "a channel with (on, off) is heard on the left only";
    chip.set_output(2, false, true);
    frame = chip.render_frame(0.5f);
    EXPECT_EQ(frame.left, 0.0f);
    EXPECT_EQ(frame.right, scaled(8168) * 0.5f);

    // Every channel of both chips at its peak, beyond full scale: the sum is
    // clamped to full scale before the gain, and the result again after it.
    struct GainCase {
        float gain, peak;
    };
    for (const GainCase& g : std::vector<GainCase>{{2.0f, 1.0f}, {0.25f, 0.25f}, {-0.5f, -0.5f}}) {
        opl_audio::Opl2 opl2;
        opl_audio::Opl3 opl3;
        for (opl_audio::Chip* chip_ptr :
             {static_cast<opl_audio::Chip*>(&opl2), static_cast<opl_audio::Chip*>(&opl3)}) {
            for (std::size_t i = 0; i < chip_ptr->channel_count(); ++i) {
                chip_ptr->apply_patch(i, p);
                chip_ptr->set_frequency(i, 256, 2);
                key_on(chip_ptr->channel(i));
            }
            out = render_left(*chip_ptr, 768, g.gain);
            EXPECT_EQ(out[255], g.peak) << g.gain;
            EXPECT_EQ(out[767], -g.peak) << g.gain;
            for (float v : out) {
                EXPECT_LE(v, 1.0f);
                EXPECT_GE(v, -1.0f);
            }
        }
    }
}

// The level offset adds to the total level, and the sum stops at 63: at the
// peak of the sine the attenuation is 32 units a level step.
TEST(OplChip, LevelOffsetAddsToTheTotalLevelUpTo63) {
    struct Case {
        std::uint8_t total_level;
        std::uint16_t level_offset;
        std::int32_t peak;
    };
    const std::vector<Case> cases = {
        {0, 0, 4084}, {0, 8, 2042}, {10, 6, 1021}, {63, 0, 17}, {40, 40, 17}, {0, 1000, 17},
    };
    for (const auto& c : cases) {
        opl_audio::Opl2 chip;
        OplPatch p;
        p.carrier = loud();
        p.carrier.total_level = c.total_level;
        chip.apply_patch(0, p);
        chip.set_frequency(0, 256, 2);
        chip.channels[0].carrier.level_offset = c.level_offset;
        chip.channels[0].carrier.stage = EnvStage::Attack;
        const auto out = render_left(chip, 256);
        EXPECT_EQ(out[255], scaled(c.peak)) << int{c.total_level} << " + " << c.level_offset;
    }
}

TEST(OplChip, ChannelIndexAndRangesAreInvariants) {
    opl_audio::Opl2 opl2;
    opl_audio::Opl3 opl3;
    const OplPatch p;
    EXPECT_THROW(opl2.apply_patch(9, p), vek::InternalFailure);
    EXPECT_THROW(opl2.set_frequency(9, 0, 0), vek::InternalFailure);
    EXPECT_NO_THROW(opl3.apply_patch(17, p));
    EXPECT_THROW(opl3.apply_patch(18, p), vek::InternalFailure);
    EXPECT_THROW(opl3.set_output(18, true, true), vek::InternalFailure);
    EXPECT_THROW(opl3.set_frequency(0, 0, 32), vek::InternalFailure) << "no 32-bit shift that far";
    OplPatch bad = p;
    bad.feedback = 8;
    EXPECT_THROW(opl2.apply_patch(0, bad), vek::InternalFailure);
    bad = p;
    bad.carrier.multiplier = 16;
    EXPECT_THROW(opl2.apply_patch(0, bad), vek::InternalFailure);
}

} // namespace
