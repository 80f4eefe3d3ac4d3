/*
 * Tests the voice mixer: which slot add() gives a new voice (a match of channel, note and program,
 * a releasing or stale slot, a new slot, or none at the voice limit), how note_off, release_all
 * and mark_all_stale change slots, and how next_frame sums voices, clamps and drops ended ones.
 * The helpers build voices at amplitude row 127 and use the step as a tag, so tags() lists the
 * slots in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/sms/amp.h"
#include "audio/sms/mixer.h"

namespace {

using sms_audio::Mixer;
using sms_audio::Voice;
using sms_audio::VoiceId;
using Bytes = std::vector<std::uint8_t>;

// A looping voice whose every sample is `sample`; `tag` is its step, so that
// a test can tell voices apart in their slots.
Voice looping(const Bytes& samples, double tag = 1.0) {
    static const sms_audio::AmpTable table;
    Voice v;
    v.samples = samples;
    v.amp_row = table.row(127);
    v.loop_end = samples.size();
    v.step = tag;
    return v;
}

Voice releasing(const Bytes& samples, double tag = 1.0) {
    Voice v = looping(samples, tag);
    // note_off puts the voice in its releasing state before it is added, as the limit and stealing
    // cases need.
    v.release = 1000;
    v.note_off();
    return v;
}

std::vector<double> tags(const Mixer& m) {
    std::vector<double> out;
    for (const auto& slot : m.slots())
        out.push_back(slot.voice.step);
    return out;
}

const Bytes full(16, 255);

TEST(SmsMixer, VoiceLimitTakesReleasingVoicesOrDrops) {
    Mixer m;
    // The arguments are the voice limit, the threshold and stealing; even without stealing, a full
    // mixer hands a releasing slot to the new note.
    m.set_policy(2, 1, false);
    m.add(0, 60, 0, false, looping(full, 1));
    m.add(0, 61, 0, false, looping(full, 2));
    m.add(0, 62, 0, false, looping(full, 3));
    EXPECT_EQ(tags(m), (std::vector<double>{1, 2})) << "two sustaining voices: the third note is dropped";

    Mixer r;
    r.set_policy(2, 1, false);
    r.add(0, 60, 0, false, looping(full, 1));
    r.add(0, 61, 0, false, releasing(full, 2));
    r.add(0, 62, 0, false, looping(full, 3));
    EXPECT_EQ(tags(r), (std::vector<double>{1, 3})) << "the third note takes the releasing slot";
    // The taken slot keeps its place and takes the new identity of channel, note and program.
    EXPECT_EQ(r.slots()[1].id, (VoiceId{0, 62, 0}));

    // No limit: every note gets a slot.
    Mixer open;
    for (std::uint8_t n = 0; n < 40; ++n)
        open.add(0, n, 0, false, looping(full));
    EXPECT_EQ(open.slots().size(), 40u);
}

TEST(SmsMixer, StealingReleasingVoicesFromTheThreshold) {
    Mixer m;
    m.set_policy(8, 2, true);
    m.add(0, 60, 0, false, releasing(full, 1));
    m.add(0, 61, 0, false, looping(full, 2));
    m.add(0, 62, 0, false, looping(full, 3));
    // Tag 3 finds two slots, as many as the threshold, so it takes the releasing slot 0 instead of
    // a new one.
    EXPECT_EQ(tags(m), (std::vector<double>{3, 2})) << "two voices reach the threshold";
    m.add(0, 63, 0, false, looping(full, 4));
    EXPECT_EQ(tags(m), (std::vector<double>{3, 2, 4})) << "nothing releasing: below the limit, a new slot";

    Mixer below;
    below.set_policy(8, 3, true);
    below.add(0, 60, 0, false, releasing(full, 1));
    below.add(0, 61, 0, false, looping(full, 2));
    EXPECT_EQ(tags(below), (std::vector<double>{1, 2}));

    Mixer zero;
    zero.set_policy(4, 0, true);
    EXPECT_EQ(zero.voice_threshold(), 1);
}

TEST(SmsMixer, SameIdentityReplacesOrAdds) {
    Mixer m;
    m.add(1, 60, 5, false, looping(full, 1));
    m.add(1, 64, 5, false, looping(full, 2));
    m.add(1, 60, 5, false, looping(full, 3));
    EXPECT_EQ(tags(m), (std::vector<double>{1, 2, 3})) << "still sustaining, no replace flag: a second voice";
    m.add(1, 60, 5, true, looping(full, 4));
    EXPECT_EQ(tags(m), (std::vector<double>{1, 2, 4})) << "the replace flag takes the match nearest the end";
    EXPECT_TRUE(m.slots()[2].replace);

    // The note-off releases the tag-4 voice, so the next add finds a releasing match even without
    // the replace flag.
    m.note_off(1, 60);
    m.add(1, 60, 5, false, looping(full, 5));
    EXPECT_EQ(tags(m), (std::vector<double>{1, 2, 5})) << "a releasing match is taken";

    m.mark_all_stale();
    m.add(1, 64, 5, false, looping(full, 6));
    EXPECT_EQ(tags(m), (std::vector<double>{1, 6, 5})) << "a stale match is taken";
    // Taking a stale slot clears its mark; slot 0 was not taken and stays stale.
    EXPECT_FALSE(m.slots()[1].stale);
    EXPECT_TRUE(m.slots()[0].stale);

    m.add(1, 64, 6, false, looping(full, 7));
    EXPECT_EQ(tags(m).size(), 4u) << "another program is another identity";
}

TEST(SmsMixer, NoteOffReleasesEveryProgram) {
    Mixer m;
    m.add(2, 60, 3, false, looping(full));
    m.add(2, 60, 9, false, looping(full));
    m.add(2, 61, 3, false, looping(full));
    m.add(3, 60, 3, false, looping(full));
    m.mark_all_stale();
    // The note-off reaches both programs on channel 2 but not note 61 or channel 3, and clears the
    // stale mark on the voices it releases.
    m.note_off(2, 60);
    std::vector<bool> released;
    for (const auto& slot : m.slots())
        released.push_back(slot.voice.is_releasing());
    EXPECT_EQ(released, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(m.slots()[0].stale);
    EXPECT_TRUE(m.slots()[2].stale);

    m.release_all();
    for (const auto& slot : m.slots()) {
        EXPECT_TRUE(slot.voice.is_releasing());
        EXPECT_FALSE(slot.stale);
    }
}

TEST(SmsMixer, SumsClampsAndDropsFinishedVoices) {
    const Bytes one = {255};
    Mixer m;
    m.add(0, 1, 0, false, looping(full));
    m.add(0, 2, 0, false, looping(full));
    Voice short_voice = looping(one, 1.0);
    short_voice.loop_end = 0; // plays one sample, then ends
    m.add(0, 3, 0, false, short_voice);

    // Each full voice gives (255 - 128) / 128; three of them sum to about 2.98, which clamps to 1
    // at gain 1.
    const float each = 127.0f / 128.0f;
    const auto [value, raw] = m.next_frame_diag(1.0f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(raw, 3 * each);
    // The stray entry shows that fill_active_ids clears the vector before filling it.
    std::vector<VoiceId> ids = {VoiceId{9, 9, 9}};
    m.fill_active_ids(ids);
    EXPECT_EQ(ids, (std::vector<VoiceId>{{0, 1, 0}, {0, 2, 0}})) << "the finished voice left, order kept";

    // Two voices at gain 0.25 give 0.5 × each; at gain -1 they reach about -1.98 and clamp to -1.
    EXPECT_EQ(m.next_frame(0.25f), 0.5f * each);
    EXPECT_EQ(m.next_frame(-1.0f), -1.0f);

    Mixer empty;
    EXPECT_EQ(empty.next_frame(1.0f), 0.0f);
}

} // namespace
