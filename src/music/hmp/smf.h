// Writing a song as a format-1 Standard MIDI File, big-endian throughout,
// at 60 ticks per quarter note.
#pragma once

#include <cstdint>
#include <vector>

#include "music/hmp/hmp.h"

namespace vek_music::smf {

// The header, then one track chunk per track: the first opens with the
// tempo, every event carries its full status byte (no running status), the
// HMP's own empty End of Track is dropped and each track ends with one of the
// writer's. The song must have at most 65535 tracks (Hmp::to_smf checks).
std::vector<std::uint8_t> encode(const Hmp& song);

// Appends the MIDI variable-length quantity of `value`: 7-bit groups, most
// significant first, bit 7 set on all but the last; 1 to 5 bytes.
void push_vlq(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace vek_music::smf
