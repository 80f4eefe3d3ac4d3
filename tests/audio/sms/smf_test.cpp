/*
 * Tests the Standard MIDI File reader: events() turns the MThd header and the MTrk chunks into a
 * division and one list of events merged by absolute tick, and each malformed input gives a
 * MalformedSmf error with a fixed text that message() prefixes with "malformed SMF: ". Other tests
 * cover header-only files, which events are kept or skipped, the order of events that share a
 * tick, the cut at end of track, and the helpers read_vlq and data2.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sms/smf.h"
#include "support/smf_builder.h"

namespace {

namespace fx = vek_fixtures::smf;
using fx::Bytes;
using fx::Track;
using sms_audio::SmfEvent;
using Kind = sms_audio::SmfEventKind;

// Takes the first part by value and appends the second, so built files can be followed by extra
// chunks or loose bytes.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file of one track whose body is `body` as it is.
Bytes one_track(const Bytes& body) { return cat(fx::header(96), fx::chunk("MTrk", body)); }

// Builds an expected event with the tick second, ahead of the optional fields, though SmfEvent
// stores the channel, data bytes and tempo before it.
SmfEvent ev(Kind kind, std::uint64_t tick, std::uint8_t channel = 0, std::uint8_t d1 = 0, std::uint8_t d2 = 0,
            std::uint32_t tempo = 0) {
    return SmfEvent{kind, channel, d1, d2, tempo, tick};
}

TEST(SmsSmf, MalformedFilesSayWhy) {
    // The header of division 96 is 14 bytes; dropping one leaves 13, short of the fixed header.
    Bytes short_header = fx::header(96);
    short_header.pop_back();
    // 0xE728 has its top bit set, which SMF uses to mark SMPTE timing in place of ticks per
    // quarter.
    Bytes smpte = fx::header(0xE728);
    Bytes long_header = fx::header(96);
    // Bytes 4 to 7 hold the big-endian header length, so byte 7 is its low byte.
    long_header[7] = 7; // declares 7 header bytes, 6 present
    Bytes huge_header = fx::header(96);
    huge_header[4] = 0xFF; // a length near 2^32 must not wrap around
    huge_header[5] = huge_header[6] = huge_header[7] = 0xFF;

    struct Case {
        const char* what;
        Bytes file;
        std::string text;
    };
    // A third chunk argument declares a length other than the body's, here past the bytes present.
    // Data bytes after a sysex or meta event find no status to reuse, "huge" lengths are large
    // VLQs still refused as truncated, a lone 0x81 leaves a delta unfinished, and a fifth VLQ byte
    // is too long.
    const std::vector<Case> cases = {
        {"13 bytes", short_header, "missing MThd"},
        {"other magic", cat(Bytes{'R', 'I', 'F', 'F'}, Bytes(12, 0)), "missing MThd"},
        {"SMPTE division", smpte, "SMPTE time division not supported"},
        {"header length past the end", long_header, "MThd length exceeds file"},
        {"header length near 2^32", huge_header, "MThd length exceeds file"},
        {"track past the end", cat(fx::header(96), fx::chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00}, 5)),
         "truncated track"},
        {"track length near 2^32", cat(fx::header(96), fx::chunk("MTrk", {0x00}, 0xFFFFFFF0)),
         "truncated track"},
        {"other chunk past the end", cat(fx::header(96), fx::chunk("XTRA", {1, 2}, 3)), "truncated chunk"},
        {"ends after a delta", one_track(Track().note_on(0, 0, 60, 100).raw({0x10}).bytes()),
         "truncated status"},
        {"data byte first", one_track({0x00, 0x40, 0x40}), "running status with no prior status"},
        {"data byte after sysex",
         one_track(Track().note_on(0, 0, 60, 1).sysex(0, {1, 2}).raw({0x00, 0x40, 0x40}).bytes()),
         "running status with no prior status"},
        {"data byte after meta",
         one_track(Track().note_on(0, 0, 60, 1).tempo(0, 500000).raw({0x00, 0x40, 0x40}).bytes()),
         "running status with no prior status"},
        {"sysex body past the end", one_track({0x00, 0xF0, 0x05, 1, 2}), "truncated sysex"},
        {"sysex length at the end", one_track({0x00, 0xF7}), "truncated VLQ"},
        {"huge sysex length", one_track({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F}), "truncated sysex"},
        {"meta without a type", one_track({0x00, 0xFF}), "truncated event"},
        {"meta data past the end", one_track({0x00, 0xFF, 0x01, 0x04, 'a'}), "truncated meta"},
        {"huge meta length", one_track({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}), "truncated meta"},
        {"note with one data byte", one_track({0x00, 0x90, 0x3C}), "truncated event"},
        {"program without its byte", one_track({0x00, 0xC0}), "truncated event"},
        {"channel pressure without its byte", one_track({0x00, 0xD3}), "truncated event"},
        {"delta cut", one_track({0x81}), "truncated VLQ"},
        {"delta of five bytes", one_track({0x81, 0x81, 0x81, 0x81, 0x00}), "VLQ too long"},
        {"song position", one_track({0x00, 0xF2, 0x00, 0x00}), "unexpected status 0xf2"},
        {"timing clock", one_track({0x00, 0xF8}), "unexpected status 0xf8"},
    };
    // Each case must fail with the same kind, the exact text and the prefixed message.
    for (const auto& c : cases) {
        auto song = sms_audio::events(c.file);
        ASSERT_FALSE(song) << c.what;
        EXPECT_EQ(song.error().kind(), sms_audio::Error::Kind::MalformedSmf) << c.what;
        EXPECT_EQ(song.error().text(), c.text) << c.what;
        EXPECT_EQ(song.error().message(), "malformed SMF: " + c.text) << c.what;
    }
}

TEST(SmsSmf, HeaderAloneHasNoEvents) {
    // Exactly 14 bytes: the division is read, nothing else.
    auto song = sms_audio::events(fx::header(0x1234));
    ASSERT_TRUE(song) << song.error().message();
    EXPECT_EQ(song->division, 0x1234);
    EXPECT_TRUE(song->events.empty());

    // A header whose declared length leaves no room for a chunk header.
    Bytes longer = fx::header(96);
    // A declared length of 10 takes the 4 zero bytes as header body, leaving only 'MTr', three
    // bytes, too few for an 8-byte chunk header, so reading stops without an error.
    longer[7] = 10;
    longer.insert(longer.end(), {0, 0, 0, 0, 'M', 'T', 'r'});
    song = sms_audio::events(longer);
    ASSERT_TRUE(song) << song.error().message();
    EXPECT_TRUE(song->events.empty());

    // A division of 0 is stored as 1.
    song = sms_audio::events(fx::header(0));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->division, 1);
}

TEST(SmsSmf, DecodesTheEventsItPlays) {
    const Bytes file = fx::file(480, {Track()
                                          .tempo(0, 600000)
                                          .program(0, 2, 17)
                                          .control(10, 2, 7, 90)
                                          .note_on(0, 2, 60, 100)
                                          .raw({0x05, 62, 0}) // running status, velocity 0: a note-off
                                          .note_off(5, 2, 60)
                                          .event(1, {0xA2, 60, 10})     // key pressure: nothing
                                          .event(1, {0xE2, 0, 64})      // pitch bend: nothing
                                          .event(1, {0xD2, 5})          // channel pressure: nothing
                                          .meta(1, 0x51, {1, 2, 3, 4})  // tempo of 4 bytes: skipped
                                          .meta(1, 0x03, {'a', 'b'})    // track name: skipped
                                          .sysex(1, {0x7E, 0x7F, 0xF7}) // nothing
                                          .end(3)});
    auto song = sms_audio::events(file);
    ASSERT_TRUE(song) << song.error().message();
    EXPECT_EQ(song->division, 480);
    // Ticks add up the deltas: 10 at the control change, 15 after the raw delta of 5, 20 at the
    // note-off, then six skipped events of delta 1 and the end of track's 3 give 29, so skipped
    // events still move the tick. A velocity of 0 turns into a NoteOff with d2 left at 0.
    const std::vector<SmfEvent> expected = {
        ev(Kind::Tempo, 0, 0, 0, 0, 600000),
        ev(Kind::ProgramChange, 0, 2, 17),
        ev(Kind::ControlChange, 10, 2, 7, 90),
        ev(Kind::NoteOn, 10, 2, 60, 100),
        ev(Kind::NoteOff, 15, 2, 62),
        ev(Kind::NoteOff, 20, 2, 60),
        ev(Kind::EndOfTrack, 29),
    };
    EXPECT_EQ(song->events, expected);
}

TEST(SmsSmf, MergesTracksByTickKeepingFileOrder) {
    const Bytes file =
        cat(fx::file(96, {Track().note_on(0, 0, 1, 1).note_on(96, 0, 2, 1),
                          Track().note_on(48, 1, 3, 1).note_on(48, 1, 4, 1)}),
            // An unknown chunk and an empty track are skipped; a
            // chunk header cut short at the end is not read.
            cat(cat(fx::chunk("XTRA", {1, 2, 3}), fx::chunk("MTrk", {})), Bytes{'M', 'T', 'r'}));
    auto song = sms_audio::events(file);
    ASSERT_TRUE(song) << song.error().message();
    // At tick 96 the event of the first track comes before that of the second, in file order.
    const std::vector<SmfEvent> expected = {
        ev(Kind::NoteOn, 0, 0, 1, 1),
        ev(Kind::NoteOn, 48, 1, 3, 1),
        ev(Kind::NoteOn, 96, 0, 2, 1),
        ev(Kind::NoteOn, 96, 1, 4, 1),
    };
    EXPECT_EQ(song->events, expected);

    // Many events on one tick, too many for a sort to keep them in order by
    // chance: 40 notes in each of two tracks, the last of each a tick later.
    std::vector<Track> tracks(2);
    std::vector<SmfEvent> on_tick[2];
    for (std::uint8_t channel = 0; channel < 2; ++channel) {
        for (std::uint8_t i = 0; i < 40; ++i) {
            // The first 39 notes of each track have delta 0 and the last has delta 1, so it lands
            // on tick 1; on_tick collects the expected events by that tick.
            const std::uint8_t tick = i == 39 ? 1 : 0;
            const auto note = static_cast<std::uint8_t>(40 * channel + i);
            tracks[channel].note_on(tick, channel, note, 1);
            on_tick[tick].push_back(ev(Kind::NoteOn, tick, channel, note, 1));
        }
    }
    // The expected order is every tick-0 note of track 0, then those of track 1, then the two
    // tick-1 notes in track order.
    std::vector<SmfEvent> in_order = on_tick[0];
    in_order.insert(in_order.end(), on_tick[1].begin(), on_tick[1].end());
    song = sms_audio::events(fx::file(96, tracks));
    ASSERT_TRUE(song) << song.error().message();
    EXPECT_EQ(song->events, in_order);
}

TEST(SmsSmf, EndOfTrackEndsTheTrack) {
    // Whatever follows the end-of-track event is not read, even bytes that
    // would not parse; a track without one ends with its chunk.
    const Bytes file = fx::file(
        96, {Track().note_on(0, 0, 60, 1).end(2).raw({0x00, 0xF8, 0x81}), Track().note_on(1, 1, 61, 1)});
    auto song = sms_audio::events(file);
    ASSERT_TRUE(song) << song.error().message();
    // The loose bytes after the end of track would fail as an unexpected 0xF8 and a cut VLQ, but
    // are never read; the second track has no end of track, so it adds no EndOfTrack event.
    const std::vector<SmfEvent> expected = {ev(Kind::NoteOn, 0, 0, 60, 1), ev(Kind::NoteOn, 1, 1, 61, 1),
                                            ev(Kind::EndOfTrack, 2)};
    EXPECT_EQ(song->events, expected);
}

TEST(SmsSmf, VariableLengthQuantities) {
    struct Case {
        Bytes bytes;
        std::size_t pos;
        std::uint32_t value;
        std::size_t length;
        std::string error;
    };
    // Each byte carries 7 bits, its high bit meaning another follows: from position 1, 0xC0 0x80
    // 0x00 gives 0x40 shifted by 14 bits, 0x100000, in 3 bytes. Four bytes are the most, reaching
    // 0x0FFFFFFF; a start at or past the end is truncated.
    const std::vector<Case> cases = {
        {{0x00}, 0, 0, 1, ""},
        {{0x7F}, 0, 0x7F, 1, ""},
        {{0x81, 0x00}, 0, 0x80, 2, ""},
        {{0x00, 0xC0, 0x80, 0x00}, 1, 0x100000, 3, ""},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0, 0x0FFFFFFF, 4, ""},
        {{}, 0, 0, 0, "truncated VLQ"},
        {{0x81, 0x82}, 0, 0, 0, "truncated VLQ"},
        {{0x00}, 1, 0, 0, "truncated VLQ"},
        {{0x00}, 7, 0, 0, "truncated VLQ"},
        {{0x80, 0x80, 0x80, 0x80}, 0, 0, 0, "VLQ too long"},
    };
    for (const auto& c : cases) {
        auto got = sms_audio::read_vlq(c.bytes, c.pos);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(got->value, c.value);
            EXPECT_EQ(got->length, c.length);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().text(), c.error);
        }
    }

    const Bytes three = {1, 2, 3};
    std::size_t pos = 1;
    // Reads the two bytes from position 1 and moves pos past them.
    auto pair = sms_audio::data2(three, pos);
    ASSERT_TRUE(pair);
    EXPECT_EQ((*pair)[0], 2);
    EXPECT_EQ((*pair)[1], 3);
    EXPECT_EQ(pos, 3u);
    // No bytes are left at position 3, and the failed read leaves pos where it was.
    auto cut = sms_audio::data2(three, pos);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(), "malformed SMF: truncated event");
    EXPECT_EQ(pos, 3u);
}

} // namespace
