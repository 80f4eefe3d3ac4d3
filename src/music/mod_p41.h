// Modules packed with The Player 4.1A ("P41A"): sample headers, tracks of
// packed 4-byte cells with run bytes and back-references, and the sample
// data. ModP41 reads one and writes it back as a 31-sample 4-channel
// ProTracker "M.K." module. All values are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "music/error.h"

namespace vek_music {

struct P41Sample {
    // Addresses from the start of the sample-data section.
    std::uint32_t start = 0;
    std::uint32_t loop_start = 0;
    // In 16-bit words.
    std::uint16_t length = 0;
    std::uint16_t repeat_length = 0;
    // The packed value: finetune × 74.
    std::int16_t finetune = 0;
    std::uint8_t volume = 0;
};

// A ProTracker pattern: 64 rows of 4 channels of 4-byte cells.
using ProTrackerPattern = std::array<std::uint8_t, 1024>;

struct ModP41 {
    std::vector<P41Sample> samples;          // at most 31
    std::vector<ProTrackerPattern> patterns; // one per position
    // Each sample's bytes, copied from the input; cut where the input ends.
    std::vector<std::vector<std::uint8_t>> sample_data;
    std::uint8_t positions = 0; // 0 to 127

    static Result<ModP41> parse(std::span<const std::uint8_t> input);
    // The ProTracker module: header, one pattern per position in order, the sample data.
    std::vector<std::uint8_t> to_protracker() const;
    // The size to_protracker() writes.
    std::size_t depacked_len() const;
    std::size_t sample_bytes() const;
};

// The big-endian u32 at `offset`, or TooShort {input length + 1} when the
// input ends inside it.
Result<std::uint32_t> u32_at(std::span<const std::uint8_t> input, std::size_t offset);

// Unpacks the four tracks of each position into a ProTracker pattern.
Result<std::vector<ProTrackerPattern>> unpack_patterns(std::span<const std::uint8_t> input,
                                                       std::size_t positions, std::uint64_t track_data,
                                                       std::uint64_t track_table);

} // namespace vek_music
