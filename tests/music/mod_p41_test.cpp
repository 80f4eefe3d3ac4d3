/*
 * Tests unpacking of Player 4.1A packed modules into ProTracker form. Fixtures build packed files
 * from fx::P41A and report where each section landed; ModP41::parse decodes each channel's track
 * into patterns of 64 rows of four 4-byte cells, and helpers read channel 0's cells back out.
 * Further tests cover every header check, samples cut at the end of the input, and to_protracker
 * and to_protracker_bytes, whose output must equal the fixture's own unpacked ProTracker file byte
 * for byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/mod_p41.h"
#include "music/mod_render.h"
#include "support/big_endian_bytes.h"
#include "support/mod_builder.h"

namespace {

namespace fx = vek_fixtures::mod;
using Bytes = std::vector<std::uint8_t>;
using Cell = std::array<std::uint8_t, 4>;
using vek_music::Error;
using vek_music::ModP41;

// Concatenates the 4-byte cells in order into one track stream.
Bytes cells(std::initializer_list<Cell> list) {
    Bytes out;
    for (const auto& c : list)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// One empty cell that skips all 64 rows.
const Bytes silent_track = cells({fx::packed_cell(0, 0, 0, 0, 63)});

// A packed module of one position whose first channel plays `track`; the
// other channels play the silent track.
fx::P41A one_track(const Bytes& track = silent_track) {
    // The leading silent cell at track-data offset 0 serves channels 1 to 3; channel 0's track
    // follows at offset 4, hence the track table entry {4, 0, 0, 0} for the single position.
    fx::P41A m;
    m.track_data = cells({fx::packed_cell(0, 0, 0, 0, 63)});
    m.track_data.insert(m.track_data.end(), track.begin(), track.end());
    m.track_table = {{4, 0, 0, 0}};
    m.sample_data = {0};
    return m;
}

// The cell at a row of channel 0 of the first pattern.
Cell cell_at(const ModP41& m, std::size_t row) {
    Cell c;
    // A row is 16 bytes, four channels of 4 bytes with channel 0 first, so row 3 is bytes 48 to 51
    // of the first pattern.
    std::copy_n(m.patterns.at(0).begin() + static_cast<std::ptrdiff_t>(16 * row), 4, c.begin());
    return c;
}

ModP41 parse(const Bytes& input) {
    // On failure the test is marked failed and an empty module is returned so the remaining checks
    // still run.
    auto m = ModP41::parse(input);
    EXPECT_TRUE(m) << m.error().message();
    return m ? *m : ModP41{};
}

Cell pt(std::uint8_t note, std::uint8_t sample, std::uint8_t effect, std::uint8_t param) {
    // The expected ProTracker cell, with the note index turned into a period by the fixture.
    return fx::protracker_cell(fx::period_of(note), sample, effect, param);
}

constexpr Cell empty = {0, 0, 0, 0};

// Run bytes with the high bit set repeat the cell, those without skip that many empty rows: row 0
// with run 2 leaves rows 1 and 2 empty, 0xFF repeats row 3 once into row 4, and 0x80 fills rows 6
// to 63.
TEST(P41Unpack, RunBytesSkipOrRepeatRows) {
    const auto m = parse(fx::build(one_track(cells({
                                       fx::packed_cell(13, 1, 0, 0, 2),         // row 0, then two empty rows
                                       fx::packed_cell(25, 2, 0xC, 0x20, 0xFF), // row 3, repeated once
                                       fx::packed_cell(1, 3, 0, 0, 0),          // row 5
                                       fx::packed_cell(18, 4, 0, 0, 0x80),      // row 6, repeated to row 63
                                   })))
                             .bytes);
    EXPECT_EQ(cell_at(m, 0), pt(13, 1, 0, 0));
    EXPECT_EQ(cell_at(m, 1), empty);
    EXPECT_EQ(cell_at(m, 2), empty);
    EXPECT_EQ(cell_at(m, 3), pt(25, 2, 0xC, 0x20));
    EXPECT_EQ(cell_at(m, 4), pt(25, 2, 0xC, 0x20));
    EXPECT_EQ(cell_at(m, 5), pt(1, 3, 0, 0));
    for (std::size_t row = 6; row < 64; ++row)
        EXPECT_EQ(cell_at(m, row), pt(18, 4, 0, 0)) << row;
}

// A repeat asked for on row 63 would pass the pattern's end; decoding ends the channel there
// without an error.
TEST(P41Unpack, NegativeRunOnTheLastRowEndsTheChannel) {
    const auto m = parse(fx::build(one_track(cells({
                                       fx::packed_cell(1, 1, 0, 0, 62),   // row 0, rows 1 to 62 empty
                                       fx::packed_cell(2, 1, 0, 0, 0xFF), // row 63
                                   })))
                             .bytes);
    EXPECT_EQ(cell_at(m, 62), empty);
    EXPECT_EQ(cell_at(m, 63), pt(2, 1, 0, 0));
}

TEST(P41Unpack, BackReferencesDecodeTheirCellsPlainly) {
    // Track data: channels 1-3's empty cell at 0, three shared cells at 4,
    // channel 0's track at 16.
    fx::P41A m;
    // Layout: the silent cell at 0, the three referenced cells at 4, 8 and 12, and channel 0's own
    // track at 16, matching the track table entry.
    m.track_data = cells({fx::packed_cell(0, 0, 0, 0, 63),
                          fx::packed_cell(10, 1, 0, 0, 0),
                          fx::back_reference(1, 0x0000),
                          {0x80, 0x22, 0x33, 0x01}});
    // Three cells from offset 4 fill rows 0 to 2, each decoded as a plain cell even where its
    // bytes would form a back-reference, so references do not chain.
    const Bytes track = cells({fx::back_reference(3, 4), fx::packed_cell(20, 31, 0, 0, 0x80)});
    m.track_data.insert(m.track_data.end(), track.begin(), track.end());
    m.track_table = {{16, 0, 0, 0}};
    m.sample_data = {0};
    const auto p = parse(fx::build(m).bytes);
    EXPECT_EQ(cell_at(p, 0), pt(10, 1, 0, 0));
    // A referenced 0x80 is a cell with note 0 and sample high bit 0.
    EXPECT_EQ(cell_at(p, 1), (Cell{0, 0, 0x00, 0x00}));
    EXPECT_EQ(cell_at(p, 2), (Cell{0, 0, 0x22, 0x33}));
    // Its run byte 1 left row 3 empty; decoding went on after the back-reference.
    EXPECT_EQ(cell_at(p, 3), empty);
    for (std::size_t row = 4; row < 64; ++row)
        EXPECT_EQ(cell_at(p, row), pt(20, 31, 0, 0)) << row;
}

// The file is built twice: once to learn the distance from track data to sample data, then with
// that distance in the back-reference. Only a field value changes, so the layout stays the same,
// which the ASSERT confirms.
TEST(P41Unpack, BackReferenceStopsAtTheLastRow) {
    // The two referenced cells fill rows 62 and 63 and are the last bytes of
    // the input (the sample data), so the 255 cells that the back-reference
    // names cannot all be read: decoding stops at row 64 instead.
    const Bytes referenced = cells({fx::packed_cell(3, 1, 0, 0, 0), fx::packed_cell(4, 2, 0, 0, 0)});
    const auto track = [](std::uint16_t from) {
        return one_track(cells({fx::packed_cell(1, 1, 0, 0, 61), fx::back_reference(255, from)}));
    };
    fx::P41A m = track(0);
    m.sample_data = referenced;
    const auto layout = fx::build(m);
    const auto from = static_cast<std::uint16_t>(layout.sample_data - layout.track_data);
    m = track(from);
    m.sample_data = referenced;
    const auto built = fx::build(m);
    ASSERT_EQ(built.sample_data - built.track_data, from);
    const auto p = parse(built.bytes);
    EXPECT_EQ(cell_at(p, 0), pt(1, 1, 0, 0));
    EXPECT_EQ(cell_at(p, 61), empty);
    EXPECT_EQ(cell_at(p, 62), pt(3, 1, 0, 0));
    EXPECT_EQ(cell_at(p, 63), pt(4, 2, 0, 0));
}

TEST(P41Unpack, NoteBytesBeyond73AreEmptyCellsThatStillRun) {
    // Each of these note bytes, above 73 or with the high bit set, yields an empty cell, but its
    // run byte 1 still leaves row 1 empty before the next cell lands on row 2.
    for (const std::uint8_t note_byte : std::vector<std::uint8_t>{0x4A, 0x7F, 0xCA, 0xFF}) {
        Bytes track = cells({{note_byte, 0x1F, 0x44, 1}, fx::packed_cell(2, 1, 0, 0, 0x80)});
        const auto m = parse(fx::build(one_track(track)).bytes);
        EXPECT_EQ(cell_at(m, 0), empty) << int{note_byte};
        EXPECT_EQ(cell_at(m, 1), empty) << int{note_byte};
        EXPECT_EQ(cell_at(m, 2), pt(2, 1, 0, 0)) << int{note_byte};
    }
    // 73 is the last note byte: index 36 with the sample's high bit.
    const auto m = parse(fx::build(one_track(cells({{73, 0x10, 0, 0x80}}))).bytes);
    EXPECT_EQ(cell_at(m, 0), (Cell{0x10, 113, 0x10, 0}));
}

TEST(P41Unpack, EffectsGetTheirProTrackerForm) {
    struct Case {
        std::uint8_t effect, param;
        Cell expected_effect; // bytes 2 and 3
    };
    // Effect 8 is written as effect 0 with its parameter kept, effect 4 keeps both, and for 5, 6
    // and 0xA the parameter is rewritten; byte 2's upper nibble is the sample's low nibble, here
    // 1.
    const std::vector<Case> cases = {
        {8, 0x37, {0, 0, 0x10, 0x37}},   {5, 0x83, {0, 0, 0x15, 0x30}},   {6, 0xF1, {0, 0, 0x16, 0x10}},
        {0xA, 0x8F, {0, 0, 0x1A, 0xF0}}, {0xA, 0x04, {0, 0, 0x1A, 0x04}}, {4, 0x83, {0, 0, 0x14, 0x83}},
        {0, 0, {0, 0, 0x10, 0x00}},
    };
    for (const auto& c : cases) {
        const auto m =
            parse(fx::build(one_track(cells({fx::packed_cell(0, 1, c.effect, c.param, 0x80)}))).bytes);
        const Cell got = cell_at(m, 0);
        EXPECT_EQ(got[2], c.expected_effect[2]) << int{c.effect} << " " << int{c.param};
        EXPECT_EQ(got[3], c.expected_effect[3]) << int{c.effect} << " " << int{c.param};
    }
}

TEST(P41Unpack, ReadsBeyondTheInputAreTooShort) {
    const auto too_short = [](std::size_t needed, std::size_t got) {
        return "input ended before " + std::to_string(needed) + " bytes were available (got " +
               std::to_string(got) + ")";
    };
    // The track table's word cut by the end of the input (the sample data
    // moved into the track data, so that the offsets still lie inside).
    const auto built = fx::build(one_track());
    // The header's stored offsets are 4 less than absolute positions, so writing track_data - 4 at
    // byte 16 puts the sample data at the track data.
    Bytes no_word = built.bytes;
    no_word.resize(built.track_table + 1);
    vek_fixtures::set_be32(no_word, 16, built.track_data - 4);
    auto m = ModP41::parse(no_word);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message(), too_short(no_word.size() + 1, no_word.size()));
    // A back-reference far beyond the end.
    const auto far = fx::build(one_track(cells({fx::back_reference(1, 0xFF00)})));
    m = ModP41::parse(far.bytes);
    ASSERT_FALSE(m);
    // The back-reference offset counts from the start of the track data, so reading one cell there
    // needs track_data + 0xFF00 + 1 bytes.
    EXPECT_EQ(m.error().message(), too_short(far.track_data + 0xFF00 + 1, far.bytes.size()));
    // A track of one cell runs on through the track table (three more rows)
    // into the one-byte sample data, where its next cell is cut.
    const auto runs_out = fx::build(one_track(cells({fx::packed_cell(1, 1, 0, 0, 0)})));
    m = ModP41::parse(runs_out.bytes);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message(), too_short(runs_out.bytes.size() + 1, runs_out.bytes.size()));
}

// A header by hand: positions, samples and the three stored offsets.
Bytes header(std::uint8_t positions, std::uint8_t samples, std::uint32_t td = 0, std::uint32_t tt = 0,
             std::uint32_t sd = 0) {
    // Magic, then the position count at byte 5 and the sample count at byte 6, then the
    // track-data, track-table and sample-data offsets as big-endian words at 8, 12 and 16; sample
    // headers start at 20.
    Bytes out = {'P', '4', '1', 'A', 0, positions, samples, 0};
    vek_fixtures::put_be32(out, td);
    vek_fixtures::put_be32(out, tt);
    vek_fixtures::put_be32(out, sd);
    return out;
}

Bytes prefix(const Bytes& b, std::size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

// Checks run in reading order: the position count is refused before the sample count is read. An
// offset is refused when its absolute value, stored + 4, reaches the input size, so 15 (position
// 19) passes in a 20-byte input and 16 fails. 0xFFFFFFFF is reported as 0x100000003 without
// wrapping.
TEST(P41Parse, RefusesBrokenHeaders) {
    Bytes one_sample = header(0, 1);
    one_sample.resize(20 + 16, 0);
    Bytes bad_start = one_sample;
    // With sample data at absolute 4 the section spans 32 bytes, so start 33 is reported as
    // address 0x21.
    vek_fixtures::set_be32(bad_start, 20, 33); // the section is 36 - 4 = 32 bytes
    Bytes huge_start = one_sample;
    vek_fixtures::set_be32(huge_start, 20, 0x80000000);
    Bytes early_loop = one_sample;
    // Start 8 with loop address 6 puts the loop before its start.
    vek_fixtures::set_be32(early_loop, 20, 8);
    vek_fixtures::set_be32(early_loop, 26, 6);
    Bytes huge_loop = one_sample;
    vek_fixtures::set_be32(huge_loop, 26, 0x80000000);
    const std::string invalid = "Player 4.1A structure invalid: ";
    struct Case {
        const char* what;
        Bytes input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"three bytes", {'P', '4', '1'}, "unrecognized music container format"},
        {"other magic", {'P', '4', '1', 'B', 0, 0, 0, 0}, "unrecognized music container format"},
        {"five bytes", prefix(header(0, 0), 5), "input ended before 6 bytes were available (got 5)"},
        {"128 positions", prefix(header(128, 0), 6),
         invalid + "pattern-list length 128 exceeds the format limit 127"},
        {"six bytes", prefix(header(127, 0), 6), "input ended before 7 bytes were available (got 6)"},
        {"32 samples", prefix(header(0, 32), 7), invalid + "sample count 32 exceeds the ProTracker limit 31"},
        {"track-data offset cut", prefix(header(0, 0), 10),
         "input ended before 11 bytes were available (got 10)"},
        {"track-table offset cut", prefix(header(0, 0), 13),
         "input ended before 14 bytes were available (got 13)"},
        {"sample-data offset cut", prefix(header(0, 0), 19),
         "input ended before 20 bytes were available (got 19)"},
        {"track data beyond", header(0, 0, 16),
         "offset 0x14 (P41A track-data offset) is outside the 20-byte input"},
        {"track table beyond", header(0, 0, 15, 16),
         "offset 0x14 (P41A track-table offset) is outside the 20-byte input"},
        {"sample data beyond", header(0, 0, 15, 15, 0xFFFFFFFF),
         "offset 0x100000003 (P41A sample-data offset) is outside the 20-byte input"},
        {"sample start cut", prefix(one_sample, 22), "input ended before 23 bytes were available (got 22)"},
        {"volume cut", prefix(one_sample, 32), "input ended before 34 bytes were available (got 32)"},
        {"finetune cut", prefix(one_sample, 35), "input ended before 36 bytes were available (got 35)"},
        {"start beyond the section", bad_start,
         invalid + "sample 0 address 0x21 is outside the sample-data section"},
        {"start at the limit", huge_start,
         invalid + "sample 0 address 0x80000000 is outside the sample-data section"},
        {"loop before start", early_loop, invalid + "sample 0 loop address 0x6 precedes its start 0x8"},
        {"loop at the limit", huge_loop, invalid + "sample 0 loop address 0x80000000 precedes its start 0x0"},
    };
    for (const auto& c : cases) {
        auto m = ModP41::parse(c.input);
        ASSERT_FALSE(m) << c.what;
        EXPECT_EQ(m.error().message(), c.message) << c.what;
    }
}

TEST(P41Parse, AcceptsTheLimits) {
    // 127 positions, all of them the same four empty tracks.
    fx::P41A many;
    many.track_data = cells({fx::packed_cell(0, 0, 0, 0, 63)});
    many.track_table.assign(127, {0, 0, 0, 0});
    many.samples.assign(31, fx::P41Sample{0, 1, 0, 1, 64, 0});
    many.sample_data = {1, 2};
    const auto m = parse(fx::build(many).bytes);
    EXPECT_EQ(m.positions, 127);
    EXPECT_EQ(m.patterns.size(), 127u);
    EXPECT_EQ(m.samples.size(), 31u);
    // Sample lengths count two-byte words: 31 samples of length 1 give 62 bytes, and the unpacked
    // size is 1084 + 127 * 1024 (64 rows of 16 bytes each) + 62.
    EXPECT_EQ(m.sample_bytes(), 62u);
    EXPECT_EQ(m.depacked_len(), 1084u + 127 * 1024 + 62);
    EXPECT_EQ(m.to_protracker().size(), m.depacked_len());
}

TEST(P41Parse, SampleDataIsCutAtTheEndOfTheInput) {
    fx::P41A m = one_track();
    m.sample_data = {1, 2, 3, 4, 5};
    // Sample 0 starts at the end of the section, sample 1 runs past it.
    m.samples = {{5, 2, 5, 1, 64, 0}, {2, 4, 4, 2, 64, 0}};
    const auto p = parse(fx::build(m).bytes);
    ASSERT_EQ(p.sample_data.size(), 2u);
    EXPECT_TRUE(p.sample_data[0].empty());
    EXPECT_EQ(p.sample_data[1], (Bytes{3, 4, 5}));
}

TEST(P41ToProTracker, WritesTheHeaderFieldByField) {
    fx::P41A m = one_track();
    m.sample_data.assign(64, 0x11);
    // Twenty-four samples for k from -8 to 15: start 2(k + 8), length 1, loop six bytes after the
    // start with length 4, volume k + 8 and stored finetune 74k, e.g. k = -2 gives -148.
    for (int k = -8; k <= 15; ++k) {
        const auto start = static_cast<std::uint32_t>(2 * (k + 8));
        m.samples.push_back({start, 1, start + 2 * 3, 4, static_cast<std::uint8_t>(k + 8),
                             static_cast<std::int16_t>(74 * k)});
    }
    m.samples.resize(24);
    const Bytes out = parse(fx::build(m).bytes).to_protracker();
    // Each ProTracker sample header takes 30 bytes from offset 20: a zeroed 22-byte name, then
    // length 1, finetune k (74k divided by 74), volume, repeat start 3 (six bytes as words) and
    // repeat length 4.
    for (int k = -8; k <= 15; ++k) {
        const auto at = static_cast<std::size_t>(20 + 30 * (k + 8));
        EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(at),
                        out.begin() + static_cast<std::ptrdiff_t>(at + 22)),
                  Bytes(22, 0));
        const Bytes fields(out.begin() + static_cast<std::ptrdiff_t>(at + 22),
                           out.begin() + static_cast<std::ptrdiff_t>(at + 30));
        EXPECT_EQ(fields,
                  (Bytes{0, 1, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k + 8), 0, 3, 0, 4}))
            << k;
    }
    // Sample headers 24 to 30 are empty with a repeat length of 1.
    for (std::size_t i = 24; i < 31; ++i) {
        Bytes expected(30, 0);
        expected[29] = 1;
        EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(20 + 30 * i),
                        out.begin() + static_cast<std::ptrdiff_t>(50 + 30 * i)),
                  expected)
            << i;
    }
}

TEST(P41ToProTracker, IsTheUnpackedTwinByteForByte) {
    fx::Song song;
    // Samples of different lengths, volumes and finetunes with every third one looping, plus
    // repeated rows and a reused pattern, so the packed form exercises repeats and shared cells.
    for (int i = 0; i < 17; ++i) {
        fx::Sample s;
        for (int k = 0; k < 2 * (i + 1); ++k)
            s.data.push_back(static_cast<std::uint8_t>(i * 7 + k));
        s.volume = static_cast<std::uint8_t>(i * 3);
        s.finetune = static_cast<std::int8_t>(i - 8);
        if (i % 3 == 0) {
            s.repeat_start = static_cast<std::uint16_t>(i / 2);
            s.repeat_length = static_cast<std::uint16_t>(i + 1 - i / 2);
        }
        song.samples.push_back(s);
    }
    fx::Pattern a{};
    a[0] = {{{13, 1, 0, 0}, {25, 17, 0xA, 0xC0}, {1, 16, 0, 0x47}, {36, 2, 0xF, 6}}};
    a[5][2] = {0, 0, 5, 0x90};
    a[63][3] = {7, 3, 6, 0x05};
    fx::Pattern b{};
    b[10][1] = {24, 9, 0xE, 0x61};
    b[11][1] = {24, 9, 0xE, 0x61};
    song.positions = {a, b, a};
    const Bytes packed = fx::p41a(song);
    auto unpacked = vek_music::to_protracker_bytes(packed);
    ASSERT_TRUE(unpacked) << unpacked.error().message();
    EXPECT_EQ(*unpacked, fx::protracker(song));
}

TEST(ToProTrackerBytes, TakesModulesAndRefusesTheRest) {
    // A plain "M.K." module comes back unchanged; every other input is refused with its own
    // reason, and a P41A parse error is passed through as it is.
    Bytes mk(1084, 0x55);
    mk[1080] = 'M', mk[1081] = '.', mk[1082] = 'K', mk[1083] = '.';
    auto same = vek_music::to_protracker_bytes(mk);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, mk);
    struct Case {
        const char* what;
        Bytes input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"seven bytes", {'P', '4', '1', 'A', 0, 0, 0}, "input ended before 8 bytes were available (got 7)"},
        {"HMP", {'H', 'M', 'I', 'M', 'I', 'D', 'I', 'P'}, "unexpected music format for this operation: Hmp"},
        {"SMF", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, "unexpected music format for this operation: Smf"},
        {"M.K. cut", prefix(mk, 1083), "unrecognized music container format"},
        {"P41A that does not parse",
         {'P', '4', '1', 'A', 0, 200, 0, 0},
         "Player 4.1A structure invalid: pattern-list length 200 exceeds the format limit 127"},
    };
    for (const auto& c : cases) {
        auto got = vek_music::to_protracker_bytes(c.input);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().message(), c.message) << c.what;
    }
}

} // namespace
