// The 'INST' record of the Macintosh release: which 'snd ' sample an
// instrument plays and how. 23 bytes, big-endian.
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

struct Inst {
    // Id of the 'snd ' resource that holds the instrument's sample.
    std::uint16_t snd_id = 0;
    // Root-key shift of the sample.
    std::int16_t transpose = 0;
    std::uint8_t reserved_04 = 0;
    // 0x20 loop off, 0x40 follows velocity and channel volume, 0x80 interpolation wanted.
    std::uint8_t flags = 0;
    // Bits 0-3 smod filter, 0x0400 a repeated note replaces the sounding one,
    // 0x1000 smod on, 0x8000 interpolation off.
    std::uint16_t sample_flags = 0;
    // Multiplier and divisor of the volume-scale smod.
    std::uint16_t smod_param1 = 0;
    std::uint16_t smod_param2 = 0;
    // A count only: no note ranges are read or written.
    std::uint16_t note_range_count = 0;
    std::array<std::uint8_t, 2> reserved_14{};
    std::uint16_t pitch_mod_head = 0;
    std::array<std::uint8_t, 3> reserved_18{};
    std::uint8_t const_15 = 0;
    std::uint8_t const_16 = 0;

    static constexpr std::size_t size = 23;
    static constexpr std::string_view record_name = "Inst";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("snd_id", self.snd_id);
        visit("transpose", self.transpose);
        visit("reserved_04", self.reserved_04);
        visit("flags", self.flags);
        visit("sample_flags", self.sample_flags);
        visit("smod_param1", self.smod_param1);
        visit("smod_param2", self.smod_param2);
        visit("note_range_count", self.note_range_count);
        visit("reserved_14", self.reserved_14);
        visit("pitch_mod_head", self.pitch_mod_head);
        visit("reserved_18", self.reserved_18);
        visit("const_15", self.const_15);
        visit("const_16", self.const_16);
    }

    // Reads bytes 0 to 22; bytes behind them are not read.
    static Result<Inst> parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> to_bytes() const;

    bool operator==(const Inst&) const = default;
};

} // namespace vek_music
