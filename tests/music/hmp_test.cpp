/*
 * Tests HMP parsing in its stages: the header check (signature, version marker, at least 904
 * bytes), the directory of track chunks that follow the header, the walk of each track's event
 * stream, and Hmp::parse, which combines them and names the failing track. The fixture builds
 * whole files from fx::Song and event streams from fx::Stream, so offsets in the expectations
 * follow the builder's layout of a 904-byte header followed by chunks, each with a 12-byte header.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "music/hmp/hmp.h"
#include "support/hmp_builder.h"

namespace {

namespace fx = vek_fixtures::hmp;
namespace hmp = vek_music::hmp;
using Bytes = std::vector<std::uint8_t>;
using vek_music::Error;
using vek_music::Hmp;

TEST(HmpHeader, NeedsSignatureVersionAndFullLength) {
    fx::Song wrong_signature;
    wrong_signature.signature = "HMIMIDIR";
    fx::Song wrong_version;
    wrong_version.version = "013196";
    // The built file with default fields is 904 bytes, so dropping one byte gives the 903 in the
    // message.
    Bytes cut = fx::build({});
    cut.pop_back();
    struct Case {
        const char* what;
        Bytes input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"903 bytes", cut, "input ended before 904 bytes were available (got 903)"},
        {"signature", fx::build(wrong_signature),
         "HMP signature mismatch: expected HMIMIDIP, got [72, 77, 73, 77, 73, 68, 73, 82]"},
        {"version", fx::build(wrong_version),
         "HMP version marker is [48, 49, 51, 49, 57, 54], only 013195 is supported"},
    };
    // HmpHeader::parse and Hmp::parse must fail with the same text, so the full parse passes
    // header errors through unchanged.
    for (const auto& c : cases) {
        auto header = vek_music::HmpHeader::parse(c.input);
        ASSERT_FALSE(header) << c.what;
        EXPECT_EQ(header.error().message(), c.message) << c.what;
        auto song = Hmp::parse(c.input);
        ASSERT_FALSE(song) << c.what;
        EXPECT_EQ(song.error().message(), c.message) << c.what;
    }
    // bpm and track_count come back as the raw 32-bit values; the header parse accepts a track
    // count far above the chunks actually present.
    fx::Song song;
    song.bpm = 0x01020304;
    song.track_count = 0xA0B0C0D0;
    const auto header = vek_music::HmpHeader::parse(fx::build(song));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bpm, 0x01020304u);
    EXPECT_EQ(header->track_count, 0xA0B0C0D0u);
}

TEST(HmpTrackDirectory, ListsEachChunksStream) {
    fx::Song song;
    song.tracks = {{1, 2, 3}, {}, {9}};
    const Bytes file = fx::build(song);
    auto directory = hmp::parse_track_directory(file, *vek_music::HmpHeader::parse(file));
    ASSERT_TRUE(directory) << directory.error().message();
    // Pairs of payload offset and length: 904 + 12 = 916 for three bytes, the next chunk at 919
    // has its payload at 931 with none, and the third at 931 has its payload at 943.
    const std::vector<hmp::Payload> expected = {{916, 3}, {931, 0}, {943, 1}};
    EXPECT_EQ(*directory, expected);
}

TEST(HmpTrackDirectory, RefusesChunksOutsideTheFile) {
    fx::Song two;
    two.tracks = {{0x80, 0x90, 60, 100}, {0x80, 0xFF, 0x2F, 0x00}};
    const Bytes file = fx::build(two);
    // The first chunk is a 12-byte header plus a 4-byte track, so the second chunk starts at 920.
    const std::size_t second = 904 + 12 + 4;
    Bytes small_chunk = file;
    // Overwrites byte 4 of the second chunk's header; the cases show it holds the chunk size,
    // which counts the 12-byte header, so 16 fits the file, 11 is shorter than the header and 17
    // claims one payload byte past the end.
    small_chunk[second + 4] = 11;
    Bytes long_chunk = file;
    long_chunk[second + 4] = 17;
    fx::Song many;
    many.track_count = 0xFFFFFFFF;
    struct Case {
        const char* what;
        Bytes input;
        std::string label;
        std::size_t offset;
    };
    // values() holds the failing offset and then the input size; with four billion tracks declared
    // and none present, the first chunk header at 904 already fails.
    const std::vector<Case> cases = {
        {"header of the third chunk missing",
         [&] {
             fx::Song three = two;
             three.track_count = 3;
             return fx::build(three);
         }(),
         "hmp subtrack chunk header", second + 16},
        {"second chunk header cut", Bytes(file.begin(), file.end() - 5), "hmp subtrack chunk header", second},
        {"chunk shorter than its header", small_chunk, "hmp subtrack chunk size", second + 4},
        {"chunk beyond the file", long_chunk, "hmp subtrack payload", second + 12},
        {"four billion tracks in an empty file", fx::build(many), "hmp subtrack chunk header", 904},
    };
    for (const auto& c : cases) {
        auto song = Hmp::parse(c.input);
        ASSERT_FALSE(song) << c.what;
        EXPECT_EQ(song.error().kind(), Error::Kind::OutOfRange) << c.what;
        EXPECT_EQ(song.error().label(), c.label) << c.what;
        EXPECT_EQ(song.error().values()[0], c.offset) << c.what;
        EXPECT_EQ(song.error().values()[1], c.input.size()) << c.what;
    }
}

// Walks as track 0; on failure the test is marked failed but goes on with an empty track so the
// caller's comparison still runs.
hmp::Track walk(const Bytes& stream) {
    auto track = hmp::walk_events(stream, 0);
    EXPECT_TRUE(track) << track.error().message();
    return track ? *track : hmp::Track{};
}

// Every event is preceded by its Delta. The low status nibble is the channel (0xA1 gives channel
// 1), data bytes are not range-checked (Program takes 0xFF), a SysEx body keeps its closing 0xF7,
// an 0xF7 escape reads a length and that many bytes, and end of track is Meta 0x2F with no body.
TEST(HmpEvents, DecodesEveryKind) {
    const auto stream = fx::Stream()
                            .wait(0)
                            .note_on(3, 60, 100)
                            .wait(133)
                            .note_off(3, 60, 64)
                            .wait(0x0FFFFFFF)
                            .raw({0xA1, 61, 20})
                            .wait(1)
                            .control(15, 7, 127)
                            .wait(2)
                            .program(9, 0xFF)
                            .wait(3)
                            .raw({0xD2, 50})
                            .wait(4)
                            .pitch_bend(0, 0x7F, 0x40)
                            .wait(5)
                            .sysex({0x43, 0x10, 0xF7})
                            .wait(6)
                            .raw({0xF7, 0x02, 0xAA, 0xBB})
                            .wait(7)
                            .meta(0x51, {0x07, 0xA1, 0x20})
                            .wait(0)
                            .end_of_track();
    const std::vector<hmp::Event> expected = {
        hmp::Delta{0},          hmp::NoteOn{3, 60, 100},
        hmp::Delta{133},        hmp::NoteOff{3, 60, 64},
        hmp::Delta{0x0FFFFFFF}, hmp::PolyPressure{1, 61, 20},
        hmp::Delta{1},          hmp::Control{15, 7, 127},
        hmp::Delta{2},          hmp::Program{9, 0xFF},
        hmp::Delta{3},          hmp::ChannelPressure{2, 50},
        hmp::Delta{4},          hmp::PitchBend{0, 0x7F, 0x40},
        hmp::Delta{5},          hmp::SysEx{{0x43, 0x10, 0xF7}},
        hmp::Delta{6},          hmp::SysExEscape{{0xAA, 0xBB}},
        hmp::Delta{7},          hmp::Meta{0x51, {0x07, 0xA1, 0x20}},
        hmp::Delta{0},          hmp::Meta{0x2F, {}},
    };
    EXPECT_EQ(walk(stream.bytes()).events, expected);
}

// Delta groups hold seven bits each, least significant first, and the group with the high bit set
// is the last: 0x05 0x81 gives 5 + 1 * 128 = 133, and 0x7F 0x7F 0x7F 0xFF gives 0x0FFFFFFF.
TEST(HmpEvents, DeltaGroupsComeLeastSignificantFirst) {
    EXPECT_EQ(walk({0x80, 0xC0, 1}).events, (std::vector<hmp::Event>{hmp::Delta{0}, hmp::Program{0, 1}}));
    EXPECT_EQ(walk({0x05, 0x81, 0xC0, 1}).events,
              (std::vector<hmp::Event>{hmp::Delta{133}, hmp::Program{0, 1}}));
    EXPECT_EQ(walk({0x7F, 0x7F, 0x7F, 0xFF, 0xC0, 1}).events,
              (std::vector<hmp::Event>{hmp::Delta{0x0FFFFFFF}, hmp::Program{0, 1}}));
}

// A byte below 0x80 where a status is expected reuses the previous status, for meta and sysex
// events too: after 0xFF the 0x03 is read as the meta type, after 0xF0 the 0x01 as the length.
TEST(HmpEvents, RunningStatusRepeatsWhateverCameBefore) {
    const Bytes stream = {
        0x80, 0x92, 60,   100,       // note on
        0x81, 62,   90,              // running: note on
        0x80, 0xFF, 0x01, 0x01, 'a', // text meta
        0x80, 0x03, 0x00,            // running: a meta of type 3 with an empty body
        0x80, 0xF0, 0x01, 0x7E,      // sysex
        0x80, 0x01, 0x55,            // running: sysex of one byte
    };
    const std::vector<hmp::Event> expected = {
        hmp::Delta{0}, hmp::NoteOn{2, 60, 100}, hmp::Delta{1}, hmp::NoteOn{2, 62, 90},
        hmp::Delta{0}, hmp::Meta{1, {'a'}},     hmp::Delta{0}, hmp::Meta{3, {}},
        hmp::Delta{0}, hmp::SysEx{{0x7E}},      hmp::Delta{0}, hmp::SysEx{{0x55}},
    };
    EXPECT_EQ(walk(stream).events, expected);
}

// Track number 5 is only carried into messages. Lengths continue while the high bit is set, the
// opposite of deltas, so 0xF0 0x81 needs another byte; a delta may use at most four groups, so
// four bytes without a high bit fail at the delta's offset 3.
TEST(HmpEvents, RefusesStreamsItCannotRead) {
    struct Case {
        const char* what;
        Bytes stream;
        std::string message;
    };
    // Body example: FF 01 05 starts its body at offset 4, so five bytes need the input to reach 9
    // while only 6 exist.
    const std::vector<Case> cases = {
        {"data byte first", {0x80, 0x3C, 0x40}, "HMP track 5 has unknown status byte 0x3c at offset 0x1"},
        {"undefined status",
         {0x80, 0xC0, 1, 0x81, 0xF4},
         "HMP track 5 has unknown status byte 0xf4 at offset 0x4"},
        {"song position", {0x80, 0xF2, 0, 0}, "HMP track 5 has unknown status byte 0xf2 at offset 0x1"},
        {"delta of four open bytes",
         {0x80, 0xC0, 1, 0x01, 0x02, 0x03, 0x04, 0x80},
         "HMP track 5 delta-time at offset 0x3 did not terminate within 4 bytes"},
        {"ends after a delta", {0x80, 0xC0, 1, 0x85}, "input ended before 5 bytes were available (got 4)"},
        {"ends inside a delta", {0x80, 0xC0, 1, 0x05}, "input ended before 5 bytes were available (got 4)"},
        {"ends inside a data byte", {0x80, 0x90, 60}, "input ended before 4 bytes were available (got 3)"},
        {"ends before a meta type", {0x80, 0xFF}, "input ended before 3 bytes were available (got 2)"},
        {"ends inside a length", {0x80, 0xF0, 0x81}, "input ended before 4 bytes were available (got 3)"},
        {"length of five bytes",
         {0x80, 0xC0, 1, 0x80, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x01, 0, 0, 0, 0},
         "input ended before 10 bytes were available (got 14)"},
        {"body beyond the end",
         {0x80, 0xFF, 0x01, 0x05, 'a', 'b'},
         "input ended before 9 bytes were available (got 6)"},
        {"body one byte beyond the end",
         {0x80, 0xF7, 0x02, 0x7E},
         "input ended before 5 bytes were available (got 4)"},
    };
    for (const auto& c : cases) {
        auto track = hmp::walk_events(c.stream, 5);
        ASSERT_FALSE(track) << c.what;
        EXPECT_EQ(track.error().message(), c.message) << c.what;
    }
}

TEST(Hmp, ParsesEveryTrackAndNamesTheFailingOne) {
    fx::Song song;
    song.bpm = 90;
    song.tracks = {
        fx::Stream().wait(10).note_on(0, 60, 100).bytes(), {}, fx::Stream().wait(0).program(1, 5).bytes()};
    auto parsed = Hmp::parse(fx::build(song));
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->bpm, 90u);
    ASSERT_EQ(parsed->tracks.size(), 3u);
    EXPECT_EQ(parsed->tracks[0].events, (std::vector<hmp::Event>{hmp::Delta{10}, hmp::NoteOn{0, 60, 100}}));
    EXPECT_TRUE(parsed->tracks[1].events.empty());
    EXPECT_EQ(parsed->tracks[2].events, (std::vector<hmp::Event>{hmp::Delta{0}, hmp::Program{1, 5}}));

    // Track indexes count from zero and the offset is inside the track's own stream, so 0x45 at
    // stream offset 1 is reported for track 2.
    song.tracks[2] = {0x80, 0x45};
    auto refused = Hmp::parse(fx::build(song));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "HMP track 2 has unknown status byte 0x45 at offset 0x1");
}

} // namespace
