// Builds the Macintosh music records from their layout: the 20-byte 'SONG'
// and the 23-byte 'INST' record, big-endian. Every field, the reserved bytes
// included, is given, so a test can tell each one apart. Nothing here uses
// the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vek_fixtures::mac_music {

using Bytes = std::vector<std::uint8_t>;

struct SongFields {
    std::uint16_t midi_id = 0;
    std::uint8_t interp_type = 0;
    std::uint8_t reserved_03 = 0;
    std::uint16_t tick_length_us = 0;
    std::int16_t transpose = 0;
    std::uint8_t sfx_channels = 0;
    std::uint8_t music_voices = 0;
    std::uint16_t convert_unit_size = 0;
    std::uint16_t flags = 0;
    std::uint8_t reserved_0e = 0;
    std::uint8_t amp_scale_flags = 0;
    std::uint16_t program_map_count = 0;
    std::array<std::uint8_t, 2> reserved_12{};
};

struct InstFields {
    std::uint16_t snd_id = 0;
    std::int16_t transpose = 0;
    std::uint8_t reserved_04 = 0;
    std::uint8_t flags = 0;
    std::uint16_t sample_flags = 0;
    std::uint16_t smod_param1 = 0;
    std::uint16_t smod_param2 = 0;
    std::uint16_t note_range_count = 0;
    std::array<std::uint8_t, 2> reserved_14{};
    std::uint16_t pitch_mod_head = 0;
    std::array<std::uint8_t, 3> reserved_18{};
    std::uint8_t const_15 = 0;
    std::uint8_t const_16 = 0;
};

Bytes song(const SongFields& f);
Bytes inst(const InstFields& f);

} // namespace vek_fixtures::mac_music
