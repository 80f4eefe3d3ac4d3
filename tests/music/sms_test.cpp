/*
 * Checks the path from a resource fork to playable SMS music: scanning a MIDI file for programs
 * and drum notes, reading VLQs, resolving SONG, Midi, INST and 'snd ' resources into songs and a
 * drum pool, and song_setup building the instrument bank and synthesizer configuration for one
 * Midi id. Helpers fill fixture builders from a few fields and defaults. open parses a fork whose
 * bytes the caller keeps alive, and instrument_from reduces a one-instrument song to the
 * instrument made for program 1. The last test renders the result through sms_audio::render.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sms/synth.h"
#include "music/sms.h"
#include "music/sms_bank.h"
#include "support/mac_music_builder.h"
#include "support/resfork_builder.h"
#include "support/smf_builder.h"
#include "support/snd_builder.h"

namespace {

namespace smf = vek_fixtures::smf;
namespace mm = vek_fixtures::mac_music;
using Bytes = std::vector<std::uint8_t>;
using smf::Track;
using vek_fixtures::resfork::Resource;
using vek_music::Error;
using vek_music::ResourceFork;

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Offsets in the event-error cases below count from the start of this body, not from the start of
// the file.
Bytes one_track(const Bytes& body) { return cat(smf::header(96), smf::chunk("MTrk", body)); }

// A 'snd ' resource with these samples, base note and loop.
Bytes sound(Bytes samples, std::uint8_t base_note = 60, std::uint32_t loop_start = 0,
            std::uint32_t loop_end = 0) {
    vek_fixtures::snd::Sound s;
    s.samples = std::move(samples);
    s.base_note = base_note;
    s.loop_start = loop_start;
    s.loop_end = loop_end;
    return vek_fixtures::snd::build(s);
}

// With the defaults the INST has no transpose and all flags clear, and points at snd_id; p1 and p2
// fill the smod parameters.
Bytes inst_for(std::uint16_t snd_id, std::int16_t transpose = 0, std::uint8_t flags = 0,
               std::uint16_t sample_flags = 0, std::uint16_t p1 = 0, std::uint16_t p2 = 0) {
    mm::InstFields f;
    f.snd_id = snd_id;
    f.transpose = transpose;
    f.flags = flags;
    f.sample_flags = sample_flags;
    f.smod_param1 = p1;
    f.smod_param2 = p2;
    return mm::inst(f);
}

// With the defaults the SONG has no flags, convert_unit_size 4 and 8 voices, and pairs with Midi
// midi_id.
Bytes song_for(std::uint16_t midi_id, std::uint16_t flags = 0, std::uint8_t amp_scale_flags = 0,
               std::uint16_t convert_unit_size = 4, std::uint8_t music_voices = 8) {
    mm::SongFields f;
    f.midi_id = midi_id;
    f.flags = flags;
    f.amp_scale_flags = amp_scale_flags;
    f.convert_unit_size = convert_unit_size;
    f.music_voices = music_voices;
    return mm::song(f);
}

// A MIDI file that selects `program` on channel 0 and plays a note.
Bytes plays(std::uint8_t program) {
    return smf::file(96, {Track().program(0, 0, program).note_on(0, 0, 60, 100).note_off(96, 0, 60)});
}

// Parses a fork built from the resources; the bytes stay alive in `keep`.
ResourceFork open(const std::vector<Resource>& resources, Bytes& keep) {
    keep = vek_fixtures::resfork::build_fork(resources).bytes;
    // A parse failure is recorded as a test failure and an empty fork is returned, so the caller's
    // checks run on nothing instead of on invalid data.
    auto fork = ResourceFork::parse(keep);
    EXPECT_TRUE(fork) << fork.error().message();
    return fork ? *fork : ResourceFork{};
}

TEST(SmsScan, SortsProgramsFromDrums) {
    // Channel 9's programs go to drum_programs and the others to programs, each sorted without
    // repeats, so the two 7s give one 7. Drum notes are channel 9 note-ons with nonzero velocity,
    // here 40 and the running-status 36, with 36 again from the second track. 0x85 on channel 2
    // counts as program 5.
    const Bytes midi = smf::file(96, {Track()
                                          .program(0, 0, 7)
                                          .program(0, 3, 2)
                                          .program(0, 9, 5) // the drum channel: a drum program
                                          .program(0, 4, 7)
                                          .note_on(0, 9, 40, 100)
                                          .raw({0x00, 36, 90})  // running status on channel 9
                                          .note_on(0, 9, 50, 0) // velocity 0: no drum note
                                          .note_on(0, 1, 41, 100)
                                          .event(0, {0xC2, 0x85}) // bit 7 of a program is cleared
                                          .event(0, {0xA0, 1, 2, 0xB0, 7, 100, 0xD0, 3, 0xE0, 0, 64})
                                          .sysex(0, {1, 2, 3})
                                          .end(0)
                                          .program(0, 9, 1), // the end-of-track event does not end the scan
                                      Track().note_on(0, 9, 36, 1)});
    auto scan = vek_music::scan_channels(midi);
    ASSERT_TRUE(scan) << scan.error().message();
    EXPECT_EQ(scan->programs, (Bytes{2, 5, 7}));
    EXPECT_EQ(scan->drum_programs, (Bytes{1, 5}));
    EXPECT_EQ(scan->drum_notes, (Bytes{36, 40}));
    // program_changes takes every program, drum channel included, which gives {1, 2, 5, 7}.
    auto all = vek_music::program_changes(midi);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (Bytes{1, 2, 5, 7}));

    // A header whose length leaves no room for a chunk: nothing is used.
    Bytes no_room = smf::header(96);
    // The header's length word now says 10, so the header ends at 18. With 7 bytes added, the
    // 21-byte file leaves 3 bytes, fewer than an 8-byte chunk header, and the scan returns empty
    // rather than failing.
    no_room[7] = 10;
    no_room.resize(no_room.size() + 7);
    auto empty = vek_music::scan_channels(no_room);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, vek_music::ChannelScan{});

    // A track may end right after a delta time.
    auto cut = vek_music::scan_channels(one_track({0x00, 0xC0, 0x03, 0x10}));
    ASSERT_TRUE(cut) << cut.error().message();
    EXPECT_EQ(cut->programs, Bytes{3});
}

TEST(SmsScan, MalformedEventStreamsSayWhere) {
    Bytes short_header = smf::header(96);
    short_header.pop_back();
    struct Case {
        const char* what;
        Bytes midi;
        std::size_t offset;
    };
    // Chunk errors give file offsets: the XXXX header sits at 14 + 11 = 25, after the 14-byte
    // header and the 8 + 3 byte MTrk. Event errors count within the track body, and each case's
    // name says which point of a cut event is reported. In the meta case, offset 8 is the 0x05
    // data byte that no running status covers.
    const std::vector<Case> cases = {
        {"13 bytes", short_header, 0},
        {"no MThd", cat(Bytes{'M', 'T', 'h', 'e'}, Bytes(10, 0)), 0},
        {"chunk past the end: its header's offset",
         cat(cat(smf::header(96), smf::chunk("MTrk", {0x00, 0xC0, 1})), smf::chunk("XXXX", {1}, 5)), 14 + 11},
        {"chunk length near 2^32", cat(smf::header(96), smf::chunk("MTrk", {0}, 0xFFFFFFFF)), 14},
        {"data byte without running status", one_track({0x00, 0x40}), 1},
        {"running status cleared by a meta event",
         one_track({0x00, 0xC0, 1, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x05}), 8},
        {"controller cut: the track's end", one_track({0x00, 0xB0, 7}), 3},
        {"channel pressure cut", one_track({0x00, 0xD0}), 2},
        {"note cut: where the note starts", one_track({0x00, 0x90, 60}), 2},
        {"program cut", one_track({0x00, 0xC0}), 2},
        {"sysex past the end", one_track({0x00, 0xF0, 0x05, 1}), 4},
        {"sysex length cut: where it starts", one_track({0x00, 0xF7}), 2},
        {"meta past the end", one_track({0x00, 0xFF, 0x03, 0x02, 1}), 5},
        {"meta without its type: where its length would be", one_track({0x00, 0xFF}), 3},
        {"huge meta length", one_track({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}), 7},
        {"status 0xF1", one_track({0x00, 0xF1, 0x00}), 2},
        {"delta of five bytes", one_track({0x00, 0xC0, 1, 0x80, 0x80, 0x80, 0x80, 0x00}), 3},
        {"delta cut", one_track({0x00, 0xC0, 1, 0x81}), 3},
    };
    // The expected message is built with std::hex, so the offset appears in lowercase with no
    // padding.
    for (const auto& c : cases) {
        auto scan = vek_music::scan_channels(c.midi);
        ASSERT_FALSE(scan) << c.what;
        EXPECT_EQ(scan.error().kind(), Error::Kind::SmfEvents) << c.what;
        EXPECT_EQ(scan.error().values()[0], c.offset) << c.what;
        std::ostringstream hex;
        hex << std::hex << c.offset;
        EXPECT_EQ(scan.error().message(), "malformed SMF event stream at offset 0x" + hex.str()) << c.what;
    }
}

// read_vlq(bytes, pos) returns the value and its length in bytes; at pos 1, 0x81 0x7F is 1×128 +
// 127 = 255 in 2 bytes. Four bytes reach 0x0FFFFFFF. A fifth byte, a cut sequence or a pos at the
// end all fail and report pos.
TEST(SmsScan, VariableLengthQuantities) {
    struct Case {
        Bytes bytes;
        std::size_t pos;
        std::optional<std::uint32_t> value;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {{0x00}, 0, 0, 1},
        {{0x05, 0x81, 0x7F}, 1, 0xFF, 2},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0, 0x0FFFFFFF, 4},
        {{0x81}, 0, std::nullopt, 0},
        {{0x00}, 1, std::nullopt, 0},
        {{0x80, 0x80, 0x80, 0x80, 0x00}, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto q = vek_music::read_vlq(c.bytes, c.pos);
        if (c.value) {
            ASSERT_TRUE(q);
            EXPECT_EQ(q->value, *c.value);
            EXPECT_EQ(q->length, c.length);
        } else {
            ASSERT_FALSE(q);
            EXPECT_EQ(q.error().values()[0], c.pos);
        }
    }
}

// INST 7's fields come back as given to inst_for, with the program 7 added. A lookup fails when
// the program's INST is missing, when the INST's 'snd ' is missing, or when 22 zero bytes are too
// short for an INST record.
TEST(SmsSongs, ResolvesProgramsToInstruments) {
    Bytes keep;
    const auto fork = open({{"INST", 7, std::nullopt, inst_for(300, -3, 0x40, 0x1400, 5, 6)},
                            {"snd ", 300, std::nullopt, sound({128})},
                            {"INST", 8, std::nullopt, inst_for(301)},
                            {"INST", 9, std::nullopt, Bytes(22)}},
                           keep);
    auto use = vek_music::resolve_inst_use(fork, 7);
    ASSERT_TRUE(use) << use.error().message();
    EXPECT_EQ(*use, (vek_music::InstUse{300, -3, 0x1400, 5, 6, 7, 0x40}));

    struct Case {
        std::uint8_t program;
        std::string message;
    };
    const std::vector<Case> cases = {
        {6, "program 6 selects INST id 6, absent from the resource fork"},
        {8, "INST 8 references 'snd ' 301, absent from the resource fork"},
        {9, "failed to fill whole buffer\nWhile parsing field 'const_16' in Inst"},
    };
    for (const auto& c : cases) {
        auto failed = vek_music::resolve_inst_use(fork, c.program);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), c.message);
    }
}

// Songs come in fork order (SONG -2, then 5) and instruments in program order (1, 3). Program 29
// on channel 9 becomes a drum instrument through INST 29 and 'snd ' 11, kept apart from the
// melodic list. The second song's Midi has no chunk, so it uses nothing. A fork with no SONG gives
// an empty list, not an error.
TEST(SmsSongs, ListsEverySongWithItsInstruments) {
    const Bytes midi = smf::file(
        96, {Track().program(0, 0, 3).program(0, 1, 1).program(0, 9, 29).note_on(0, 9, 38, 9).end(0)});
    Bytes keep;
    const auto fork = open({{"SONG", -2, std::nullopt, song_for(1000)},
                            {"Midi", 1000, std::nullopt, midi},
                            {"INST", 1, std::nullopt, inst_for(10)},
                            {"INST", 3, std::nullopt, inst_for(10, 4)},
                            {"INST", 29, std::nullopt, inst_for(11)},
                            {"snd ", 10, std::nullopt, sound({1})},
                            {"snd ", 11, std::nullopt, sound({2})},
                            {"SONG", 5, std::nullopt, song_for(1001)},
                            {"Midi", 1001, std::nullopt, smf::header(96)}},
                           keep);
    auto songs = vek_music::resolve_songs(fork);
    ASSERT_TRUE(songs) << songs.error().message();
    ASSERT_EQ(songs->size(), 2u);
    const auto& first = (*songs)[0];
    EXPECT_EQ(first.song_id, -2);
    EXPECT_EQ(first.midi_id, 1000);
    ASSERT_EQ(first.instruments.size(), 2u);
    EXPECT_EQ(first.instruments[0].program, 1);
    EXPECT_EQ(first.instruments[1].program, 3);
    EXPECT_EQ(first.instruments[1].transpose, 4);
    ASSERT_EQ(first.drum_instruments.size(), 1u);
    EXPECT_EQ(first.drum_instruments[0].snd_id, 11);
    EXPECT_EQ(first.drum_programs, Bytes{29});
    EXPECT_EQ(first.drum_notes, Bytes{38});
    EXPECT_TRUE(first.uses_drums);
    // A MIDI file without room for a chunk uses nothing.
    const auto& second = (*songs)[1];
    EXPECT_TRUE(second.instruments.empty());
    EXPECT_FALSE(second.uses_drums);

    Bytes none_keep;
    auto none = vek_music::resolve_songs(open({{"snd ", 1, std::nullopt, sound({})}}, none_keep));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(SmsSongs, LookupsTakeTheFirstEntryOfAnId) {
    // Each id given twice: the later Midi would use program 2, the later
    // INST 1 would name 'snd ' 11, the later 'snd ' 10 would hold other samples.
    Bytes keep;
    const auto fork = open({{"SONG", 1, std::nullopt, song_for(100)},
                            {"Midi", 100, std::nullopt, plays(1)},
                            {"Midi", 100, std::nullopt, plays(2)},
                            {"INST", 1, std::nullopt, inst_for(10)},
                            {"INST", 1, std::nullopt, inst_for(11)},
                            {"snd ", 10, std::nullopt, sound({10})},
                            {"snd ", 10, std::nullopt, sound({20})},
                            {"snd ", 11, std::nullopt, sound({30})}},
                           keep);
    auto songs = vek_music::resolve_songs(fork);
    ASSERT_TRUE(songs) << songs.error().message();
    ASSERT_EQ(songs->size(), 1u);
    ASSERT_EQ((*songs)[0].instruments.size(), 1u);
    EXPECT_EQ((*songs)[0].instruments[0].program, 1);
    EXPECT_EQ((*songs)[0].instruments[0].snd_id, 10);
    // build_bank takes a Midi id and also picks the first 'snd ' 10, whose samples are {10}.
    auto bank = vek_music::build_bank(fork, 100);
    ASSERT_TRUE(bank) << bank.error().message();
    ASSERT_NE(bank->get(1), nullptr);
    EXPECT_EQ(bank->get(1)->samples, Bytes{10});
}

// The fork has no INST, yet the song resolves because its Midi has no program change; drum notes
// alone set uses_drums.
TEST(SmsSongs, DrumNotesAloneMeanTheSongUsesDrums) {
    Bytes keep;
    const auto fork =
        open({{"SONG", 1, std::nullopt, song_for(100)},
              {"Midi", 100, std::nullopt, smf::file(96, {Track().note_on(0, 9, 36, 9).end(0)})}},
             keep);
    auto songs = vek_music::resolve_songs(fork);
    ASSERT_TRUE(songs) << songs.error().message();
    ASSERT_EQ(songs->size(), 1u);
    EXPECT_TRUE((*songs)[0].drum_programs.empty());
    EXPECT_EQ((*songs)[0].drum_notes, Bytes{36});
    EXPECT_TRUE((*songs)[0].uses_drums);
}

// resolve_songs fails as a whole on the first broken song, even when an earlier SONG is valid, and
// returns that failure's message.
TEST(SmsSongs, OneBrokenSongFailsThemAll) {
    struct Case {
        const char* what;
        std::vector<Resource> resources;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a song's Midi is missing",
         {{"SONG", 1, std::nullopt, song_for(100)},
          {"Midi", 100, std::nullopt, smf::header(96)},
          {"SONG", -7, std::nullopt, song_for(40000)}},
         "SONG -7 references Midi 40000, absent from the resource fork"},
        {"a program without INST",
         {{"SONG", 1, std::nullopt, song_for(100)}, {"Midi", 100, std::nullopt, plays(7)}},
         "program 7 selects INST id 7, absent from the resource fork"},
        {"a short SONG",
         {{"SONG", 1, std::nullopt, Bytes(5)}},
         "failed to fill whole buffer\nWhile parsing field 'tick_length_us' in Song"},
        {"a malformed Midi",
         {{"SONG", 1, std::nullopt, song_for(100)}, {"Midi", 100, std::nullopt, one_track({0x00, 0xF4})}},
         "malformed SMF event stream at offset 0x2"},
    };
    for (const auto& c : cases) {
        Bytes keep;
        auto songs = vek_music::resolve_songs(open(c.resources, keep));
        ASSERT_FALSE(songs) << c.what;
        EXPECT_EQ(songs.error().message(), c.message) << c.what;
    }
}

// The pool holds {INST id, snd id} pairs sorted by id, here the INST ids 129, 130 and 200. Ids 5
// and -3 are left out, and the 'snd ' 129 that holds INST bytes is ignored because of its type. An
// INST 128 is still parsed, so a 3-byte one fails with RecordParse.
TEST(SmsSongs, DrumPoolHoldsTheHighInstruments) {
    Bytes keep;
    const auto fork = open({{"INST", 200, std::nullopt, inst_for(1)},
                            {"INST", 130, std::nullopt, inst_for(2)},
                            {"INST", 5, std::nullopt, inst_for(3)},
                            {"INST", -3, std::nullopt, inst_for(4)},
                            {"snd ", 129, std::nullopt, inst_for(9)},
                            {"INST", 129, std::nullopt, inst_for(5)}},
                           keep);
    auto pool = vek_music::drum_pool(fork);
    ASSERT_TRUE(pool) << pool.error().message();
    EXPECT_EQ(*pool, (std::vector<vek_music::Percussion>{{129, 5}, {130, 2}, {200, 1}}));

    Bytes bad_keep;
    auto bad = vek_music::drum_pool(open({{"INST", 128, std::nullopt, Bytes(3)}}, bad_keep));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), Error::Kind::RecordParse);
}

// The instrument that song_setup makes for program 1 from this INST and sound.
struct Made {
    // Empty when song_setup failed or made nothing for program 1.
    std::optional<sms_audio::Instrument> instrument;
    // The failure message or "no instrument", and empty on success.
    std::string error;
};
// The SONG pairs with Midi 100, which selects program 1, so INST 1 and 'snd ' 50 make the one
// instrument. keep dies at return, so only the copied instrument leaves this function.
Made instrument_from(const Bytes& inst, const Bytes& snd, const Bytes& song = song_for(100)) {
    Bytes keep;
    const auto fork = open({{"SONG", 1, std::nullopt, song},
                            {"Midi", 100, std::nullopt, plays(1)},
                            {"INST", 1, std::nullopt, inst},
                            {"snd ", 50, std::nullopt, snd}},
                           keep);
    auto setup = vek_music::song_setup(fork, 100);
    if (!setup) return {std::nullopt, setup.error().message()};
    const auto* made = setup->first.get(1);
    if (made == nullptr) return {std::nullopt, "no instrument"};
    return {*made, ""};
}

// All the cases fit this rule: a transpose of 0 keeps the sound's base note, and any other
// transpose gives base + transpose − 60, clamped to 0..127. So 90 and 40 give 70, 60 and -100 give
// 0, and 60 and 200 give 127.
TEST(SmsSetup, RootKeyFollowsTheTranspose) {
    struct Case {
        std::uint8_t base;
        std::int16_t transpose;
        std::uint8_t root;
    };
    const std::vector<Case> cases = {{60, 0, 60},   {48, 0, 48},    {60, 72, 72}, {60, 60, 60},
                                     {60, -100, 0}, {60, 200, 127}, {90, 40, 70}, {0, 1, 0}};
    for (const auto& c : cases) {
        const auto made = instrument_from(inst_for(50, c.transpose), sound({1, 2}, c.base));
        ASSERT_TRUE(made.instrument) << made.error;
        EXPECT_EQ(made.instrument->root_key, c.root) << int(c.base) << " " << c.transpose;
    }
}

// Loops of 100 samples or more are kept: 100..200 is kept, 100..199 is not. INST flag 0x20 drops
// the loop, and the loop starting at 0 is dropped too. The samples stay 5000 long, and each
// instrument reports 22255 Hz.
TEST(SmsSetup, KeepsOnlyLoopsOfAHundredSamples) {
    struct Case {
        std::uint32_t start, end;
        std::uint8_t flags;
        std::uint32_t want_start, want_end;
    };
    const std::vector<Case> cases = {
        {0, 5000, 0, 0, 0},     {100, 199, 0, 0, 0},   {100, 200, 0, 100, 200},
        {100, 200, 0x20, 0, 0}, {1, 4000, 0, 1, 4000},
    };
    for (const auto& c : cases) {
        const auto made =
            instrument_from(inst_for(50, 0, c.flags), sound(Bytes(5000, 128), 60, c.start, c.end));
        ASSERT_TRUE(made.instrument) << made.error;
        EXPECT_EQ(made.instrument->loop_start, c.want_start) << c.start << ".." << c.end;
        EXPECT_EQ(made.instrument->loop_end, c.want_end) << c.start << ".." << c.end;
        EXPECT_EQ(made.instrument->samples.size(), 5000u);
        EXPECT_EQ(made.instrument->sample_rate, 22255u);
    }
}

// With sample_flags 0x1000, each sample's distance from 128 is scaled by a/b, rounded half away
// from zero, and clamped to 0..255. For example, 255 halves to 128 + 63.5, giving 192; 129 halves
// to 129; and 200 doubles to 272, clamped to 255. A zero factor leaves the samples untouched, even
// with filter bits 0x3.
TEST(SmsSetup, VolumeScaleSmod) {
    const Bytes samples = {255, 0, 128, 129, 127, 200};
    struct Case {
        const char* what;
        std::uint16_t sample_flags, a, b;
        Bytes out;
    };
    const std::vector<Case> cases = {
        {"a half", 0x1000, 1, 2, {192, 64, 128, 129, 127, 164}},
        {"doubled and clamped", 0x1000, 2, 1, {255, 0, 128, 130, 126, 255}},
        {"a third, rounded", 0x1000, 1, 3, {170, 85, 128, 128, 128, 152}},
        {"smod off", 0x0000, 1, 2, samples},
        {"a zero divisor leaves it off", 0x1003, 1, 0, samples},
        {"a zero multiplier leaves it off", 0x1003, 0, 2, samples},
    };
    for (const auto& c : cases) {
        const auto made = instrument_from(inst_for(50, 0, 0, c.sample_flags, c.a, c.b), sound(samples));
        ASSERT_TRUE(made.instrument) << c.what << ": " << made.error;
        EXPECT_EQ(made.instrument->samples, c.out) << c.what;
    }

    // With both factors nonzero, filter bits 0x3 are refused with a message that names the filter.
    Bytes keep;
    const auto fork = open({{"SONG", 1, std::nullopt, song_for(100)},
                            {"Midi", 100, std::nullopt, plays(12)},
                            {"INST", 12, std::nullopt, inst_for(50, 0, 0, 0x1003, 1, 2)},
                            {"snd ", 50, std::nullopt, sound({1})}},
                           keep);
    auto setup = vek_music::song_setup(fork, 100);
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error().message(),
              "INST 12 requests unimplemented smod filter 0x3 (only filter 0, volume scale, is decoded)");
}

// velocity_amp comes from SONG amp flag 0x04 or INST flag 0x40. interpolate needs SONG flag 0x1000
// and INST flag 0x80, with sample flag 0x8000 clear. Sample flag 0x0400 alone sets
// retrigger_replaces.
TEST(SmsSetup, FlagsFromSongAndInst) {
    struct Case {
        const char* what;
        std::uint16_t song_flags;
        std::uint8_t amp_flags, inst_flags;
        std::uint16_t sample_flags;
        bool velocity_amp, interpolate, retrigger;
    };
    const std::vector<Case> cases = {
        {"nothing set", 0, 0, 0, 0, false, false, false},
        {"the song makes every instrument follow velocity", 0, 0x04, 0, 0, true, false, false},
        {"the instrument follows velocity", 0, 0, 0x40, 0, true, false, false},
        {"interpolation allowed and wanted", 0x1000, 0, 0x80, 0, false, true, false},
        {"interpolation wanted, not allowed", 0, 0, 0x80, 0, false, false, false},
        {"interpolation switched off", 0x1000, 0, 0x80, 0x8000, false, false, false},
        {"a repeated note replaces", 0, 0, 0, 0x0400, false, false, true},
    };
    for (const auto& c : cases) {
        const auto made = instrument_from(inst_for(50, 0, c.inst_flags, c.sample_flags), sound({1}),
                                          song_for(100, c.song_flags, c.amp_flags));
        ASSERT_TRUE(made.instrument) << c.what << ": " << made.error;
        EXPECT_EQ(made.instrument->velocity_amp, c.velocity_amp) << c.what;
        EXPECT_EQ(made.instrument->interpolate, c.interpolate) << c.what;
        EXPECT_EQ(made.instrument->retrigger_replaces, c.retrigger) << c.what;
    }
}

TEST(SmsSetup, ConfigurationFromTheSong) {
    struct Case {
        std::uint16_t flags, convert_unit_size;
        std::uint8_t voices;
        std::uint8_t release, threshold;
        bool steal;
    };
    // All the cases fit these rules: release_units is the low six bits of the flags (0x403F gives
    // 63), steal_releasing follows bit 0x4000, voice_threshold is convert_unit_size clamped to
    // 1..255 (0 gives 1, 300 gives 255), and max_voices is the SONG's voice count, 0 included.
    const std::vector<Case> cases = {
        {0x403F, 0, 12, 63, 1, true},
        {0x1005, 300, 0, 5, 255, false},
        {0xFFC0, 255, 3, 0, 255, true},
        {0x0001, 7, 32, 1, 7, false},
    };
    for (const auto& c : cases) {
        Bytes keep;
        const auto fork =
            open({{"SONG", 1, std::nullopt, song_for(100, c.flags, 0, c.convert_unit_size, c.voices)},
                  {"Midi", 100, std::nullopt, smf::header(96)}},
                 keep);
        auto setup = vek_music::song_setup(fork, 100);
        ASSERT_TRUE(setup) << setup.error().message();
        const auto& config = setup->second;
        EXPECT_EQ(config.sample_rate, 22254u);
        EXPECT_EQ(config.gain, 1.0f);
        EXPECT_EQ(config.release_units, c.release);
        EXPECT_EQ(config.voice_threshold, c.threshold);
        EXPECT_EQ(config.max_voices, c.voices);
        EXPECT_EQ(config.steal_releasing, c.steal);
        // A header-only Midi selects no program, so the instrument bank stays empty.
        EXPECT_EQ(setup->first.size(), 0u);
    }
}

// song_setup looks for the SONG that names Midi 200, here SONG 2, whose flags 0x0009 give release
// 9. It builds instruments for program 1 and drum program 30. build_bank for Midi 100 builds only
// program 1. When no SONG pairs with the Midi id, an error results; for an empty fork its kind is
// NoSongForMidi.
TEST(SmsSetup, PairsTheMidiWithItsSong) {
    Bytes keep;
    const auto fork =
        open({{"SONG", 1, std::nullopt, song_for(100, 0x0002)},
              {"SONG", 2, std::nullopt, song_for(200, 0x0009)},
              {"Midi", 100, std::nullopt, plays(1)},
              {"Midi", 200, std::nullopt,
               smf::file(96, {Track().program(0, 0, 1).program(0, 9, 30).note_on(0, 9, 36, 9)})},
              {"INST", 1, std::nullopt, inst_for(50)},
              {"INST", 30, std::nullopt, inst_for(51)},
              {"snd ", 50, std::nullopt, sound({10, 20})},
              {"snd ", 51, std::nullopt, sound({30})}},
             keep);
    auto setup = vek_music::song_setup(fork, 200);
    ASSERT_TRUE(setup) << setup.error().message();
    EXPECT_EQ(setup->second.release_units, 9);
    EXPECT_EQ(setup->first.size(), 2u);
    ASSERT_NE(setup->first.get(30), nullptr);
    EXPECT_EQ(setup->first.get(30)->samples, Bytes{30});

    auto bank = vek_music::build_bank(fork, 100);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->size(), 1u);
    ASSERT_NE(bank->get(1), nullptr);
    EXPECT_EQ(bank->get(1)->samples, (Bytes{10, 20}));

    auto missing = vek_music::song_setup(fork, 300);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no 'SONG' record pairs with Midi 300");
    Bytes empty_keep;
    auto nothing = vek_music::build_bank(open({}, empty_keep), 100);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().kind(), Error::Kind::NoSongForMidi);
}

TEST(SmsSetup, RendersASongOfTheFork) {
    // The whole road: resource fork, setup, and the synthesizer on its Midi.
    Bytes wave(400);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<std::uint8_t>(i % 40 < 20 ? 200 : 56);
    // The sound is a square wave of 20 samples at 200 and 20 at 56, looped from 100 to 400. The
    // SONG sets velocity following, release 4, convert unit 1 and 8 voices.
    const Bytes midi =
        smf::file(96, {Track().tempo(0, 250000).program(0, 0, 1).note_on(0, 0, 60, 127).note_off(96, 0, 60)});
    Bytes keep;
    const auto fork = open({{"SONG", 1, std::nullopt, song_for(100, 0x0004, 0x04, 1, 8)},
                            {"Midi", 100, std::nullopt, midi},
                            {"INST", 1, std::nullopt, inst_for(50)},
                            {"snd ", 50, std::nullopt, sound(wave, 60, 100, 400)}},
                           keep);
    auto setup = vek_music::song_setup(fork, 100);
    ASSERT_TRUE(setup) << setup.error().message();
    // The renderer takes the Midi payload itself, which is looked up again in the fork.
    const auto* entry = fork.find({'M', 'i', 'd', 'i'}, 100);
    ASSERT_NE(entry, nullptr);
    auto out = sms_audio::render(entry->payload, setup->first, setup->second);
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(out->sample_rate, 22254u);
    // A quarter at 250000: 14 frames a quarter, 438/64 ticks a frame.
    const std::size_t song = 5190;
    // The tail after the song is bounded: more than 4 × 370 samples and at most four seconds at
    // 22254 Hz.
    ASSERT_GT(out->samples.size(), song + 4 * 370);
    EXPECT_LE(out->samples.size(), song + 4 * 22254);
    // Note 60 on base note 60, at full velocity and gain 1, is expected to give the wave bytes
    // mapped exactly as (byte − 128)/128. So 200 gives 0.5625, and 20 samples on, 56 gives
    // −0.5625.
    EXPECT_EQ(out->samples[0], (200.0f - 128.0f) / 128.0f);
    EXPECT_EQ(out->samples[20], (56.0f - 128.0f) / 128.0f);
}

} // namespace
