#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/sms/amp.h"
#include "audio/sms/voice.h"

namespace {

using sms_audio::Voice;
using sms_audio::VoiceState;
using Bytes = std::vector<std::uint8_t>;

// The value an unscaled sample byte plays as.
float level(std::uint8_t s) { return (static_cast<float>(s) - 128.0f) / 128.0f; }

Voice make_voice(const Bytes& samples, double step, std::uint64_t loop_start = 0,
                 std::uint64_t loop_end = 0) {
    static const sms_audio::AmpTable table;
    Voice v;
    v.samples = samples;
    v.amp_row = table.row(127);
    v.step = step;
    v.loop_start = loop_start;
    v.loop_end = loop_end;
    return v;
}

// Every value until the voice has nothing more, at most `limit` of them.
std::vector<float> play_out(Voice& v, std::size_t limit = 100000) {
    std::vector<float> out;
    while (out.size() < limit) {
        const auto s = v.next_sample();
        if (!s) break;
        out.push_back(*s);
    }
    return out;
}

TEST(SmsVoice, PlaysSamplesExactlyAtStepOne) {
    const Bytes samples = {128, 192, 64, 255, 0};
    Voice v = make_voice(samples, 1.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_FALSE(v.done);
        EXPECT_EQ(v.next_sample(), level(samples[i]));
    }
    // The step past the last sample ends the voice on that sample's call.
    EXPECT_TRUE(v.done);
    EXPECT_EQ(v.next_sample(), std::nullopt);

    // The amplitude row scales every sample: row 64 maps 192 to 160, 64 to
    // 95, 255 to 192 and 0 to 63.
    Voice quiet = make_voice(samples, 1.0);
    quiet.amp_row = sms_audio::AmpTable().row(64);
    EXPECT_EQ(play_out(quiet), (std::vector<float>{0.0f, 0.25f, level(95), 0.5f, level(63)}));
}

TEST(SmsVoice, EmptyOrFinishedVoicesGiveNothing) {
    const Bytes none;
    Voice v = make_voice(none, 1.0);
    EXPECT_EQ(v.next_sample(), std::nullopt);
    EXPECT_TRUE(v.done);

    // A step of half a sample and a position past the end.
    const Bytes two = {192, 64};
    Voice half = make_voice(two, 0.5);
    EXPECT_EQ(play_out(half), (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));
    Voice past = make_voice(two, 1.0);
    past.position = 2.0;
    EXPECT_EQ(past.next_sample(), std::nullopt);
}

TEST(SmsVoice, LoopsWhileSustaining) {
    Bytes ramp(256);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(i);
    Voice v = make_voice(ramp, 1.0, 100, 200);
    const auto out = play_out(v, 500);
    ASSERT_EQ(out.size(), 500u);
    EXPECT_EQ(out[199], level(199));
    EXPECT_EQ(out[200], level(100)); // 199 is followed by 100
    EXPECT_EQ(out[499], level(199));
    EXPECT_FALSE(v.done);

    // A step of many loop lengths lands inside the loop at once.
    Voice leap = make_voice(ramp, 1e15, 100, 200);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(leap.next_sample());
        EXPECT_GE(leap.position, 100.0);
        EXPECT_LT(leap.position, 200.0);
    }
}

TEST(SmsVoice, InterpolatesTowardsTheNextSample) {
    const Bytes two = {128, 192};
    Voice v = make_voice(two, 0.5);
    v.interpolate = true;
    // Past the last sample the next one is the sample itself.
    EXPECT_EQ(play_out(v), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.5f}));

    // In a loop, the sample after the loop's last one is its first one.
    Voice looped = make_voice(two, 0.5, 0, 2);
    looped.interpolate = true;
    EXPECT_EQ(play_out(looped, 6), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.25f}));
}

TEST(SmsVoice, ReleaseWaitsForAZeroCrossingThenFades) {
    const Bytes square = {192, 192, 64, 64};
    Voice v = make_voice(square, 1.0, 0, 4);
    ASSERT_EQ(v.next_sample(), 0.5f);
    v.note_off();
    EXPECT_EQ(v.state, VoiceState::zero_cross(4)); // one loop cycle at step 1
    EXPECT_TRUE(v.is_releasing());
    EXPECT_EQ(v.next_sample(), 0.5f);
    EXPECT_EQ(v.state, VoiceState::zero_cross(3));
    // The sign changes: that sample plays, then halves of it until the next
    // half would be below 1/256.
    const std::vector<float> tail = {-0.5f,     -0.25f,     -0.125f,     -0.0625f,
                                     -0.03125f, -0.015625f, -0.0078125f, -0.00390625f};
    EXPECT_EQ(play_out(v), tail);
    EXPECT_TRUE(v.done);

    // A silent sample ends the wait as a crossing does: it plays, then its
    // half, which is below 1/256.
    const Bytes through_zero = {192, 128, 64};
    Voice silent = make_voice(through_zero, 1.0, 0, 3);
    silent.note_off();
    EXPECT_EQ(play_out(silent), (std::vector<float>{0.5f, 0.0f, 0.0f}));

    // A second note_off leaves a releasing voice alone.
    Voice again = make_voice(square, 1.0, 0, 4);
    again.note_off();
    const VoiceState waiting = again.state;
    again.note_off();
    EXPECT_EQ(again.state, waiting);
}

TEST(SmsVoice, ZeroCrossCountdownIsOneCycle) {
    const Bytes flat(1000, 192); // never crosses zero
    const Bytes none;
    struct Case {
        const char* what;
        const Bytes& samples;
        double step;
        std::uint64_t loop_start, loop_end;
        std::uint32_t countdown;
    };
    const std::vector<Case> cases = {
        {"loop at step 1", flat, 1.0, 100, 200, 100},
        {"loop at step 0.3", flat, 0.3, 100, 200, 334},
        {"no loop: the whole sample", flat, 2.0, 0, 0, 500},
        {"step 0 keeps the length", flat, 0.0, 100, 200, 100},
        {"a tiny step saturates", flat, 1e-12, 0, 0, 4294967295u},
        {"no samples count as one", none, 0.5, 0, 0, 2},
    };
    for (const auto& c : cases) {
        Voice v = make_voice(c.samples, c.step, c.loop_start, c.loop_end);
        v.note_off();
        EXPECT_EQ(v.state, VoiceState::zero_cross(c.countdown)) << c.what;
    }

    // Without a crossing, the countdown runs out: k + 1 samples, then the fade.
    Voice v = make_voice(flat, 1.0, 0, 3);
    v.note_off();
    ASSERT_EQ(v.state, VoiceState::zero_cross(3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v.next_sample(), 0.5f);
    EXPECT_EQ(v.state, VoiceState::fade(0.25f));
}

TEST(SmsVoice, ReleaseCountdownComesFirst) {
    const Bytes flat(100, 192);
    Voice v = make_voice(flat, 1.0, 0, 10);
    v.release = 3;
    v.note_off();
    EXPECT_EQ(v.state, VoiceState::release(3));
    const std::vector<VoiceState> after = {VoiceState::release(2), VoiceState::release(1),
                                           VoiceState::zero_cross(10), VoiceState::zero_cross(9)};
    for (const auto& expected : after) {
        ASSERT_TRUE(v.next_sample());
        EXPECT_EQ(v.state, expected);
    }
}

TEST(SmsVoice, FadeEndsBelowOneStep) {
    Voice v = make_voice(Bytes(4, 192), 1.0);
    v.state = VoiceState::fade(0.01f);
    EXPECT_EQ(v.next_sample(), 0.01f);
    EXPECT_EQ(v.state, VoiceState::fade(0.005f));
    EXPECT_EQ(v.next_sample(), 0.005f); // its half is below 1/256
    EXPECT_TRUE(v.done);
    EXPECT_EQ(v.next_sample(), std::nullopt);
    EXPECT_EQ(v.position, 0.0); // fading does not move the position
}

} // namespace
