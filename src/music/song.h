// The 'SONG' record of the Macintosh release: which 'Midi' resource a song
// plays and how the synthesizer is set up for it. 20 bytes, big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "music/error.h"
#include "support/binio/endian.h"

namespace vek_music {

struct Song {
    // Id of the 'Midi' resource that holds the song's Standard MIDI File.
    std::uint16_t midi_id = 0;
    std::uint8_t interp_type = 0;
    std::uint8_t reserved_03 = 0;
    std::uint16_t tick_length_us = 0;
    std::int16_t transpose = 0;
    std::uint8_t sfx_channels = 0;
    // The synthesizer's voice limit.
    std::uint8_t music_voices = 0;
    // The synthesizer's voice-count threshold and mix divisor.
    std::uint16_t convert_unit_size = 0;
    // Bits 0-5 release length, 0x1000 interpolation allowed, 0x4000 early voice reuse.
    std::uint16_t flags = 0;
    std::uint8_t reserved_0e = 0;
    // 0x04: every instrument follows velocity and channel volume.
    std::uint8_t amp_scale_flags = 0;
    // A count only: the record holds no map entries.
    std::uint16_t program_map_count = 0;
    std::array<std::uint8_t, 2> reserved_12{};

    static constexpr std::size_t size = 20;
    static constexpr std::string_view record_name = "Song";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("midi_id", self.midi_id);
        visit("interp_type", self.interp_type);
        visit("reserved_03", self.reserved_03);
        visit("tick_length_us", self.tick_length_us);
        visit("transpose", self.transpose);
        visit("sfx_channels", self.sfx_channels);
        visit("music_voices", self.music_voices);
        visit("convert_unit_size", self.convert_unit_size);
        visit("flags", self.flags);
        visit("reserved_0e", self.reserved_0e);
        visit("amp_scale_flags", self.amp_scale_flags);
        visit("program_map_count", self.program_map_count);
        visit("reserved_12", self.reserved_12);
    }

    // Reads bytes 0 to 19; bytes behind them are not read.
    static Result<Song> parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> to_bytes() const;

    bool operator==(const Song&) const = default;
};

} // namespace vek_music
