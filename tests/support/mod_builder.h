// Builds tracker modules from the format descriptions: ProTracker "M.K."
// modules (a 1084-byte header with 31 sample headers, the order list and the
// mark, then 1024-byte patterns of 64 rows by 4 channels, then the sample
// data) and modules packed with The Player 4.1A ("P41A": a 20-byte header,
// 16-byte sample headers, packed tracks of 4-byte cells with run bytes and
// back-references, a track table and the sample data). All values are
// big-endian. Nothing here uses the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek_fixtures::mod {

using Bytes = std::vector<std::uint8_t>;

// The ProTracker period of a note index 0 to 36 (0: no note).
std::uint16_t period_of(std::uint8_t note_index);

// One cell of a pattern, before either format's coding.
struct Note {
    std::uint8_t note = 0; // note index, 0 to 36
    std::uint8_t sample = 0;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};
using Pattern = std::array<std::array<Note, 4>, 64>; // [row][channel]

struct Sample {
    Bytes data;                      // signed 8-bit samples, an even number
    std::uint16_t repeat_start = 0;  // in words
    std::uint16_t repeat_length = 1; // in words; 1 means no loop
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
};

// A song of one pattern per position, playable in either format.
struct Song {
    std::vector<Sample> samples; // at most 31
    std::vector<Pattern> positions;
};

// The 4 bytes of a ProTracker cell.
std::array<std::uint8_t, 4> protracker_cell(std::uint16_t period, std::uint8_t sample, std::uint8_t effect,
                                            std::uint8_t param);

struct ProTrackerSample {
    std::uint16_t length = 0; // words
    std::uint8_t finetune = 0;
    std::uint8_t volume = 0;
    std::uint16_t repeat_start = 0;
    std::uint16_t repeat_length = 1;
};

// A ProTracker module laid out field by field.
struct ProTracker {
    std::string title;
    std::vector<ProTrackerSample> samples; // up to 31; the rest are empty with a repeat length of 1
    std::vector<std::uint8_t> order;       // 128 entries are written, the rest 0
    std::uint8_t song_length = 0;
    std::uint8_t restart = 127;
    std::string mark = "M.K.";   // "8CHN" for eight channels
    std::vector<Bytes> patterns; // 64 rows of 4 bytes per channel each
    Bytes sample_data;
};
Bytes build(const ProTracker& m);

// The song as a ProTracker module: pattern i at position i.
Bytes protracker(const Song& song);

// A P41A module laid out field by field.
struct P41Sample {
    std::uint32_t start = 0;  // from the start of the sample data
    std::uint16_t length = 0; // words
    std::uint32_t loop_start = 0;
    std::uint16_t repeat_length = 1;
    std::uint8_t volume = 64;
    std::int16_t finetune = 0; // finetune × 74
};
struct P41A {
    std::optional<std::uint8_t> positions; // stored instead of the track table's length
    std::optional<std::uint8_t> sample_count;
    std::vector<P41Sample> samples;
    // Per position, the offset of each channel's track from the track data.
    std::vector<std::array<std::uint16_t, 4>> track_table;
    Bytes track_data;
    Bytes sample_data;
};
// The bytes and where the three sections were put (from the start of the file).
struct BuiltP41A {
    Bytes bytes;
    std::uint32_t track_data = 0;
    std::uint32_t track_table = 0;
    std::uint32_t sample_data = 0;
};
// Header, sample headers, track data, track table, sample data.
BuiltP41A build(const P41A& m);

// A packed cell: note index, sample (5 bits), effect and parameter as the
// packed format stores them, and the run byte.
std::array<std::uint8_t, 4> packed_cell(std::uint8_t note_index, std::uint8_t sample, std::uint8_t effect,
                                        std::uint8_t param, std::uint8_t run);
// A back-reference to count cells at `offset` from the track data.
std::array<std::uint8_t, 4> back_reference(std::uint8_t count, std::uint16_t offset);

// The song packed: each channel's track codes a run of empty rows after a
// cell in its run byte; arpeggios are stored as effect 8 and slide
// parameters of 0x80 and more in their packed form.
Bytes p41a(const Song& song);

} // namespace vek_fixtures::mod
