/*
 * Round-trips the Mac music records (song, instrument, song list and two routing tables) through
 * parse and to_bytes, using fixture builders and generated byte runs. Every parse gets two extra
 * trailing bytes that it must leave unread, so to_bytes must give back only the original record.
 * Failures must be RecordParse errors whose message joins the reader's text with a line for each
 * enclosing field, innermost first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "music/format1_routing.h"
#include "music/format2_routing.h"
#include "music/inst.h"
#include "music/song.h"
#include "music/songlist.h"
#include "support/mac_music_builder.h"

namespace {

namespace fx = vek_fixtures::mac_music;
using Bytes = std::vector<std::uint8_t>;
using vek_music::Error;

// A reader that consumes only its fixed length leaves these two bytes unread.
Bytes with_tail(Bytes b) {
    b.insert(b.end(), {0xDE, 0xAD});
    return b;
}

// Bytes 0, 1, 2, ... of the given length.
Bytes counting(std::size_t n, std::uint8_t first = 0) {
    // Values wrap modulo 256 through the cast, so any n above 256 repeats.
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// A format-2 table of `records` records, each FF FF, then 2i and 2i + 1.
Bytes format2_bytes(std::size_t records) {
    // Four bytes per record, so 44 records make 176 bytes; record 43 holds 86 and 87.
    Bytes out;
    for (std::size_t i = 0; i < records; ++i)
        out.insert(out.end(),
                   {0xFF, 0xFF, static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(2 * i + 1)});
    return out;
}

TEST(MacMusicRecords, SongReadsEveryFieldAndWritesItBack) {
    fx::SongFields f;
    f.midi_id = 0x8123;
    f.interp_type = 2;
    // The reserved bytes are non-zero, so a reader or writer that skipped them would fail the
    // round trip.
    f.reserved_03 = 0xA3;
    f.tick_length_us = 16667;
    f.transpose = -12;
    f.sfx_channels = 4;
    f.music_voices = 12;
    f.convert_unit_size = 6;
    f.flags = 0x5025;
    f.reserved_0e = 0xEE;
    f.amp_scale_flags = 0x04;
    f.program_map_count = 3;
    f.reserved_12 = {0x12, 0x13};
    const Bytes bytes = fx::song(f);
    auto song = vek_music::Song::parse(with_tail(bytes));
    ASSERT_TRUE(song) << song.error().message();
    EXPECT_EQ(song->midi_id, 0x8123);
    EXPECT_EQ(song->interp_type, 2);
    EXPECT_EQ(song->reserved_03, 0xA3);
    EXPECT_EQ(song->tick_length_us, 16667);
    EXPECT_EQ(song->transpose, -12);
    EXPECT_EQ(song->sfx_channels, 4);
    EXPECT_EQ(song->music_voices, 12);
    EXPECT_EQ(song->convert_unit_size, 6);
    EXPECT_EQ(song->flags, 0x5025);
    EXPECT_EQ(song->reserved_0e, 0xEE);
    EXPECT_EQ(song->amp_scale_flags, 0x04);
    EXPECT_EQ(song->program_map_count, 3);
    EXPECT_EQ(song->reserved_12, (std::array<std::uint8_t, 2>{0x12, 0x13}));
    EXPECT_EQ(song->to_bytes(), bytes);
}

TEST(MacMusicRecords, InstReadsEveryFieldAndWritesItBack) {
    fx::InstFields f;
    f.snd_id = 0x2345;
    f.transpose = -100;
    f.reserved_04 = 0x44;
    f.flags = 0xE0;
    f.sample_flags = 0x9403;
    f.smod_param1 = 3;
    f.smod_param2 = 4;
    f.note_range_count = 7;
    f.reserved_14 = {0x14, 0x15};
    f.pitch_mod_head = 0xBEEF;
    f.reserved_18 = {0x18, 0x19, 0x1A};
    f.const_15 = 0x99;
    f.const_16 = 0x00;
    const Bytes bytes = fx::inst(f);
    auto inst = vek_music::Inst::parse(with_tail(bytes));
    ASSERT_TRUE(inst) << inst.error().message();
    EXPECT_EQ(inst->snd_id, 0x2345);
    EXPECT_EQ(inst->transpose, -100);
    EXPECT_EQ(inst->reserved_04, 0x44);
    EXPECT_EQ(inst->flags, 0xE0);
    EXPECT_EQ(inst->sample_flags, 0x9403);
    EXPECT_EQ(inst->smod_param1, 3);
    EXPECT_EQ(inst->smod_param2, 4);
    EXPECT_EQ(inst->note_range_count, 7);
    EXPECT_EQ(inst->reserved_14, (std::array<std::uint8_t, 2>{0x14, 0x15}));
    EXPECT_EQ(inst->pitch_mod_head, 0xBEEF);
    EXPECT_EQ(inst->reserved_18, (std::array<std::uint8_t, 3>{0x18, 0x19, 0x1A}));
    EXPECT_EQ(inst->const_15, 0x99);
    EXPECT_EQ(inst->const_16, 0x00);
    EXPECT_EQ(inst->to_bytes(), bytes);
}

TEST(MacMusicRecords, ListsAndTablesRoundTrip) {
    // One byte per entry; 63 bytes make a full song list, and 62 fail below.
    const Bytes list = counting(63, 1);
    auto songlist = vek_music::Songlist::parse(with_tail(list));
    ASSERT_TRUE(songlist);
    EXPECT_EQ(songlist->entries[0], 1);
    EXPECT_EQ(songlist->entries[62], 63);
    EXPECT_EQ(songlist->to_bytes(), list);

    // Exactly ten 4-byte records are read: 40 bytes plus the tail still give ten, while 39 bytes
    // fail.
    const Bytes f1 = counting(40);
    auto table1 = vek_music::Format1Routing::parse(with_tail(f1));
    ASSERT_TRUE(table1) << table1.error().message();
    ASSERT_EQ(table1->records.size(), 10u);
    EXPECT_EQ(table1->records[9], (vek_music::Format1Record{36, 37, 38, 39}));
    EXPECT_EQ(table1->to_bytes(), f1);

    // Exactly 44 records are read, each an FF FF marker and two value bytes.
    const Bytes f2 = format2_bytes(44);
    auto table2 = vek_music::Format2Routing::parse(with_tail(f2));
    ASSERT_TRUE(table2) << table2.error().message();
    ASSERT_EQ(table2->records.size(), 44u);
    EXPECT_EQ(table2->records[43], (vek_music::Format2Record{86, 87}));
    EXPECT_EQ(table2->to_bytes(), f2);

    // The writers write every record of the list, however many.
    const vek_music::Format2Routing two{{{1, 2}, {3, 4}}};
    EXPECT_EQ(two.to_bytes(), (Bytes{0xFF, 0xFF, 1, 2, 0xFF, 0xFF, 3, 4}));
    const vek_music::Format1Routing one{{{1, 2, 3, 4}}};
    EXPECT_EQ(one.to_bytes(), (Bytes{1, 2, 3, 4}));
}

TEST(MacMusicRecords, ReferencedTracksAreDistinctAndAscending) {
    struct Case {
        std::vector<std::uint8_t> ids;
        std::vector<std::uint8_t> tracks;
    };
    // referenced_tracks gathers the fourth field of each format-1 record (music_id in the error
    // text below) into an ascending list without repeats; no records give an empty list.
    const std::vector<Case> cases = {
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {3}},
        {{9, 2, 9, 5, 2, 5, 9, 2, 5, 9}, {2, 5, 9}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        vek_music::Format1Routing table;
        for (auto id : c.ids)
            table.records.push_back({0, 0, 0, id});
        EXPECT_EQ(table.referenced_tracks(), c.tracks);
    }
}

// The message of a reader's failure, or "parsed" when it succeeds.
template <class T> std::string failure(const Bytes& bytes) {
    // Besides returning the message, this requires each failure to be RecordParse and to carry a
    // record error.
    auto got = T::parse(bytes);
    if (got) return "parsed";
    EXPECT_EQ(got.error().kind(), Error::Kind::RecordParse);
    EXPECT_NE(got.error().record_error(), nullptr);
    return got.error().message();
}

TEST(MacMusicRecords, ShortInputNamesTheFieldThatDidNotFit) {
    const std::string eof = "failed to fill whole buffer\n";
    const std::string in_table1 = "\nWhile parsing field 'records' in Format1Routing";
    const std::string in_table2 = "\nWhile parsing field 'records' in Format2Routing";
    Bytes bad_marker = format2_bytes(44);
    // Byte 8 starts the marker of the third 4-byte record, so the error reports offset 0x8 and the
    // bytes 00 ff.
    bad_marker[8] = 0x00;
    Bytes cut = format2_bytes(44);
    // Removing the last byte leaves the 44th record one byte short in its last field, music_id.
    cut.pop_back();
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string message;
    };
    // A 19-byte SONG gets past every field before reserved_12, a 21-byte INST stops at const_15
    // and a 22-byte one at const_16; a format-2 input cut inside a marker gets only the table's
    // line.
    const std::vector<Case> cases = {
        {"empty SONG", [] { return failure<vek_music::Song>({}); },
         eof + "While parsing field 'midi_id' in Song"},
        {"19-byte SONG", [] { return failure<vek_music::Song>(Bytes(19)); },
         eof + "While parsing field 'reserved_12' in Song"},
        {"empty INST", [] { return failure<vek_music::Inst>({}); },
         eof + "While parsing field 'snd_id' in Inst"},
        {"22-byte INST", [] { return failure<vek_music::Inst>(Bytes(22)); },
         eof + "While parsing field 'const_16' in Inst"},
        {"21-byte INST", [] { return failure<vek_music::Inst>(Bytes(21)); },
         eof + "While parsing field 'const_15' in Inst"},
        {"15-byte INST", [] { return failure<vek_music::Inst>(Bytes(15)); },
         eof + "While parsing field 'reserved_14' in Inst"},
        {"empty song list", [] { return failure<vek_music::Songlist>({}); },
         eof + "While parsing field 'entries' in Songlist"},
        {"62-byte song list", [] { return failure<vek_music::Songlist>(Bytes(62)); },
         eof + "While parsing field 'entries' in Songlist"},
        {"empty format 1", [] { return failure<vek_music::Format1Routing>({}); },
         eof + "While parsing field 'level_x' in Format1Record" + in_table1},
        {"39-byte format 1", [] { return failure<vek_music::Format1Routing>(Bytes(39)); },
         eof + "While parsing field 'music_id' in Format1Record" + in_table1},
        {"empty format 2", [] { return failure<vek_music::Format2Routing>({}); },
         "failed to fill whole buffer" + in_table2},
        {"format 2 cut in a marker",
         [] {
             return failure<vek_music::Format2Routing>({0xFF, 0xFF, 1, 2, 0xFF});
         },
         "failed to fill whole buffer" + in_table2},
        {"format 2 cut after a marker", [&] { return failure<vek_music::Format2Routing>(cut); },
         eof + "While parsing field 'music_id' in Format2Record" + in_table2},
        {"third marker 00 FF", [&] { return failure<vek_music::Format2Routing>(bad_marker); },
         "bad magic at 0x8: 00 ff" + in_table2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.message) << c.what;
}

} // namespace
