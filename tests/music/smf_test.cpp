/*
 * Checks how an Hmp song is turned into Standard MIDI File bytes and into a time-merged OPL event
 * list, plus the VLQ writer both rely on. Expected files are assembled byte by byte with local
 * helpers for the header and the track chunks. Each test therefore states the exact tempo meta,
 * delta encoding and End of Track handling that to_smf must produce. One test goes through
 * music_hmp_to_smf from raw HMP bytes built by fx::Stream. The OPL tests check merge order, tie
 * order and delta sums wider than 32 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "music/hmp/hmp.h"
#include "music/hmp/smf.h"
#include "support/hmp_builder.h"

namespace {

namespace fx = vek_fixtures::hmp;
namespace hmp = vek_music::hmp;
using Bytes = std::vector<std::uint8_t>;
using vek_music::Hmp;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Big-endian, high byte first, as SMF chunk lengths are stored.
Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Header chunk: length 6, format 1, the track count big-endian, then a division of 60 ticks per
// quarter.
Bytes smf_header(std::uint16_t tracks) {
    return concat({{'M', 'T', 'h', 'd'},
                   be32(6),
                   {0, 1},
                   {static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks)},
                   {0, 60}});
}

// "MTrk", then the body's length big-endian, then the body.
Bytes mtrk(const Bytes& body) {
    return concat({{'M', 'T', 'r', 'k'}, be32(static_cast<std::uint32_t>(body.size())), body});
}

// EXPECT rather than ASSERT lets a helper return a value; a failed conversion then compares as
// empty bytes.
Bytes to_smf(const Hmp& song) {
    auto smf = song.to_smf();
    EXPECT_TRUE(smf) << smf.error().message();
    return smf ? *smf : Bytes{};
}

// Seven bits per byte, most significant group first, with bit 7 set on every byte but the last.
// For example, 0x80 = 1×128 + 0 becomes 0x81 0x00, and 0xFFFFFFFF needs five bytes, the first
// holding only the top four bits (0x8F).
TEST(PushVlq, WritesMostSignificantGroupFirst) {
    const std::vector<std::pair<std::uint32_t, Bytes>> cases = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, bytes] : cases) {
        // The 0xEE sentinel shows that push_vlq appends without touching earlier bytes.
        Bytes out = {0xEE};
        vek_music::smf::push_vlq(out, value);
        EXPECT_EQ(out, concat({{0xEE}, bytes})) << value;
    }
}

// Consecutive Delta events add up, and an End of Track with an empty body is dropped while its
// time carries on: 10 + 20 + 3 = 33 (0x21) lands on the End of Track written last. 200 ticks
// encode as 0x81 0x48 (128 + 72). Only the first track gets the tempo meta, and an empty track
// still gets its End of Track.
TEST(HmpToSmf, WritesTheTracksWithTempoAndEndOfTrack) {
    Hmp song;
    song.bpm = 120;
    song.tracks = {
        {{hmp::Delta{0}, hmp::Program{2, 5}, hmp::Delta{200}, hmp::NoteOn{2, 60, 100}, hmp::Delta{10},
          hmp::Delta{20}, hmp::Meta{0x2F, {}}, hmp::Delta{3}, hmp::Meta{0x2F, {}}}},
        {{hmp::Delta{1}, hmp::SysEx{{0x7E, 0xF7}}, hmp::Delta{0}, hmp::SysExEscape{{}}, hmp::Delta{0},
          hmp::PitchBend{0x1F, 0x00, 0x40}, hmp::Delta{0}, hmp::Meta{0x2F, {0x01}}}},
        {},
    };
    const Bytes expected = concat({
        smf_header(3),
        mtrk({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo, 500000 us per quarter
              0x00, 0xC2, 0x05,                         // program
              0x81, 0x48, 0x92, 60, 100,                // 200 ticks, note on
              0x21, 0xFF, 0x2F, 0x00}),                 // the dropped End of Tracks' 33 ticks, then ours
        mtrk({0x01, 0xF0, 0x02, 0x7E, 0xF7,             // sysex
              0x00, 0xF7, 0x00,                         // empty escape
              0x00, 0xEF, 0x00, 0x40,                   // pitch bend: the channel keeps its low nibble
              0x00, 0xFF, 0x2F, 0x01, 0x01,             // an End of Track with a body is an event
              0x00, 0xFF, 0x2F, 0x00}),
        mtrk({0x00, 0xFF, 0x2F, 0x00}),
    });
    EXPECT_EQ(to_smf(song), expected);
}

TEST(HmpToSmf, TempoKeepsItsLow24Bits) {
    // The expected tempos equal 60000000 / bpm cut to 24 bits: 60 gives 1000000 (0x0F4240), 1
    // gives 0x3938700 whose low 24 bits are 0x938700, and 0xFFFFFFFF gives 0. A bpm of 0 expects
    // the same 500000 as 120.
    const std::vector<std::pair<std::uint32_t, Bytes>> cases = {
        {120, {0x07, 0xA1, 0x20}}, {0, {0x07, 0xA1, 0x20}}, {60, {0x0F, 0x42, 0x40}},
        {1, {0x93, 0x87, 0x00}},   {3, {0x31, 0x2D, 0x00}}, {0xFFFFFFFF, {0x00, 0x00, 0x00}},
    };
    for (const auto& [bpm, tempo] : cases) {
        Hmp song;
        song.bpm = bpm;
        song.tracks.resize(1);
        const Bytes expected = concat(
            {smf_header(1), mtrk(concat({{0x00, 0xFF, 0x51, 0x03}, tempo, {0x00, 0xFF, 0x2F, 0x00}}))});
        EXPECT_EQ(to_smf(song), expected) << bpm;
    }
}

// 0xFFFFFFF0 + 0x20 exceeds 32 bits, so the expected delta is 0xFFFFFFFF (8F FF FF FF 7F), not a
// wrapped 0x10. The tempo goes into the empty first track.
TEST(HmpToSmf, PendingDeltaSaturates) {
    Hmp song;
    song.tracks = {{}, {{hmp::Delta{0xFFFFFFF0}, hmp::Delta{0x20}, hmp::Meta{0x2F, {}}}}};
    const Bytes expected =
        concat({smf_header(2), mtrk({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}),
                mtrk({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00})});
    EXPECT_EQ(to_smf(song), expected);
}

// With no tracks the output is only the header, with count 0 and no tempo track added.
TEST(HmpToSmf, SongWithoutTracksIsTheHeaderAlone) { EXPECT_EQ(to_smf(Hmp{}), smf_header(0)); }

// Bytes 10 and 11 are the header's track count, 0xFFFF at the limit. One more track must be
// refused rather than wrapped to 0.
TEST(HmpToSmf, RefusesMoreTracksThanTheHeaderCounts) {
    Hmp song;
    song.tracks.resize(65535);
    const auto most = song.to_smf();
    ASSERT_TRUE(most);
    EXPECT_EQ((*most)[10], 0xFF);
    EXPECT_EQ((*most)[11], 0xFF);
    song.tracks.resize(65536);
    const auto refused = song.to_smf();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "HMP song has 65536 tracks, more than the 65535 a Standard MIDI File can hold");
}

// fx::Stream builds raw HMP track bytes. At bpm 60 the tempo is 0x0F4240, waits of 60 encode as
// 0x3C and 130 as 0x81 0x02, and the second track gets an End of Track though it has none. 100
// zero bytes fail the header size check.
TEST(HmpToSmfRoad, ConvertsAFile) {
    fx::Song song;
    song.bpm = 60;
    song.tracks = {
        fx::Stream().wait(0).control(0, 7, 100).wait(60).note_on(0, 64, 90).wait(60).end_of_track().bytes(),
        fx::Stream().wait(130).note_off(1, 64, 0).bytes()};
    const Bytes expected = concat({
        smf_header(2),
        mtrk({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xB0, 7, 100, 0x3C, 0x90, 64, 90, 0x3C, 0xFF,
              0x2F, 0x00}),
        mtrk({0x81, 0x02, 0x81, 64, 0, 0x00, 0xFF, 0x2F, 0x00}),
    });
    auto smf = vek_convert::music_hmp_to_smf(fx::build(song));
    ASSERT_TRUE(smf) << smf.error().message();
    EXPECT_EQ(*smf, expected);

    auto refused = vek_convert::music_hmp_to_smf(Bytes(100, 0));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), vek_convert::ConvertError::Kind::MusicFormat);
    EXPECT_EQ(refused.error().message(), "input ended before 904 bytes were available (got 100)");
}

// Events are merged by absolute time, and each stores its delta from the previous merged event.
// Pressure, SysEx and Meta events are left out, and at time 10 track 0's note comes first. Pitch
// bend is msb×128 + lsb − 8192, so 0x40,0x00 gives 0, 0x7F,0x7F gives 8191 and 0 gives −8192. The
// note off at 20 follows the last bend at 16 with delta 4, and its velocity is dropped.
TEST(HmpToOplEvents, MergesTracksByTime) {
    Hmp song;
    song.bpm = 140;
    song.tracks = {
        {{hmp::Delta{10}, hmp::NoteOn{0, 60, 100}, hmp::Delta{5}, hmp::PolyPressure{0, 60, 1}, hmp::Delta{5},
          hmp::NoteOff{0, 60, 64}, hmp::Delta{0}, hmp::Meta{0x2F, {}}}},
        {{hmp::Delta{0}, hmp::Program{1, 9}, hmp::Delta{10}, hmp::NoteOn{1, 67, 80}, hmp::Delta{0},
          hmp::ChannelPressure{1, 3}, hmp::Delta{0}, hmp::SysEx{{1}}, hmp::Delta{3}, hmp::Control{1, 10, 0},
          hmp::Delta{1}, hmp::PitchBend{1, 0x00, 0x40}, hmp::Delta{1}, hmp::PitchBend{1, 0x7F, 0x7F},
          hmp::Delta{1}, hmp::PitchBend{1, 0x00, 0x00}}},
    };
    const auto list = song.to_opl_events();
    EXPECT_EQ(list.ticks_per_quarter, 60);
    EXPECT_EQ(list.bpm, 140u);
    const std::vector<vek_music::OplTimedEvent> expected = {
        {0, vek_music::OplProgram{1, 9}},       {10, vek_music::OplNoteOn{0, 60, 100}},
        {0, vek_music::OplNoteOn{1, 67, 80}},   {3, vek_music::OplControl{1, 10, 0}},
        {1, vek_music::OplPitchBend{1, 0}},     {1, vek_music::OplPitchBend{1, 8191}},
        {1, vek_music::OplPitchBend{1, -8192}}, {4, vek_music::OplNoteOff{0, 60}},
    };
    EXPECT_EQ(list.events, expected);
}

// With 100 tracks all at time 7, the expected list keeps track order, puts each track's note off
// after its note on, and gives the delta 7 only to the first event.
TEST(HmpToOplEvents, EqualTimesKeepTrackOrderAmongMany) {
    // Enough events at one time that an unstable sort would reorder them.
    Hmp song;
    std::vector<vek_music::OplTimedEvent> expected;
    for (std::uint8_t t = 0; t < 100; ++t) {
        song.tracks.push_back({{hmp::Delta{7}, hmp::NoteOn{0, t, 1}, hmp::Delta{0}, hmp::NoteOff{0, t, 0}}});
        expected.push_back({t == 0 ? 7u : 0u, vek_music::OplNoteOn{0, t, 1}});
        expected.push_back({0, vek_music::OplNoteOff{0, t}});
    }
    EXPECT_EQ(song.to_opl_events().events, expected);
}

// Absolute times are summed wider than 32 bits. Track 1 reaches 0xFFFFFFFF + 2, so track 2's note
// at 0xFFFFFFFF comes first and track 1's follows 2 ticks later.
TEST(HmpToOplEvents, TimesAddUpBeyond32Bits) {
    Hmp song;
    song.tracks = {{{hmp::Delta{0xFFFFFFFF}, hmp::Delta{2}, hmp::NoteOn{0, 1, 1}}},
                   {{hmp::Delta{0xFFFFFFFF}, hmp::NoteOn{0, 2, 2}}}};
    const auto list = song.to_opl_events();
    const std::vector<vek_music::OplTimedEvent> expected = {{0xFFFFFFFF, vek_music::OplNoteOn{0, 2, 2}},
                                                            {2, vek_music::OplNoteOn{0, 1, 1}}};
    EXPECT_EQ(list.events, expected);
}

} // namespace
