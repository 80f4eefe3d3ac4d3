// Macintosh 'snd ' resources of format 2 whose sampled-sound command points
// to a standard sound header: unsigned 8-bit samples with their rate, loop
// and base note. All values are big-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "music/error.h"

namespace vek_music {

struct Snd {
    // The sample bytes, a view of the resource.
    std::span<const std::uint8_t> samples;
    // In Hz: the header's 16.16 rate rounded to the nearest whole number.
    std::uint32_t sample_rate = 0;
    // Sample indexes; both 0 when the sound has no loop.
    std::uint32_t loop_start = 0;
    std::uint32_t loop_end = 0;
    // The header's base frequency as a MIDI note number.
    std::uint8_t base_note = 0;

    static Result<Snd> parse(std::span<const std::uint8_t> resource);
    // An 8-bit mono WAV file of the samples as they are.
    std::vector<std::uint8_t> to_wav() const;
};

} // namespace vek_music
