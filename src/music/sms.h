// The songs of a Macintosh resource fork: a 'SONG' names a 'Midi' resource
// (a Standard MIDI File), the programs that its MIDI data selects name 'INST'
// resources, and each INST names the 'snd ' sound it plays. Every lookup takes
// the first entry in file order with the type and the 16-bit id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "music/error.h"
#include "music/mac_rsrc.h"

namespace vek_music {

// The resource types of a song.
inline constexpr TypeCode song_type = {'S', 'O', 'N', 'G'};
inline constexpr TypeCode midi_type = {'M', 'i', 'd', 'i'};
inline constexpr TypeCode inst_type = {'I', 'N', 'S', 'T'};
inline constexpr TypeCode snd_type = {'s', 'n', 'd', ' '};

// What a song's MIDI data uses; each list ascending without repeats.
struct ChannelScan {
    // Programs set on channels 0-8 and 10-15.
    std::vector<std::uint8_t> programs;
    // Programs set on channel 9, the drum channel.
    std::vector<std::uint8_t> drum_programs;
    // Notes of note-ons with a non-zero velocity on channel 9.
    std::vector<std::uint8_t> drum_notes;

    bool operator==(const ChannelScan&) const = default;
};

// One program resolved to its INST record.
struct InstUse {
    std::uint16_t snd_id = 0;
    std::int16_t transpose = 0;
    std::uint16_t sample_flags = 0;
    std::uint16_t smod_param1 = 0;
    std::uint16_t smod_param2 = 0;
    // The program number, which is also the INST resource id.
    std::uint8_t program = 0;
    std::uint8_t flags = 0;

    bool operator==(const InstUse&) const = default;
};

// One song of a fork.
struct SongMap {
    std::int16_t song_id = 0;
    std::uint16_t midi_id = 0;
    // One per entry of the scan's programs, then of its drum programs, in order.
    std::vector<InstUse> instruments;
    std::vector<InstUse> drum_instruments;
    std::vector<std::uint8_t> drum_programs;
    std::vector<std::uint8_t> drum_notes;
    bool uses_drums = false;
};

// One percussion instrument: an INST of id 128 or more.
struct Percussion {
    std::int16_t inst_id = 0;
    std::uint16_t snd_id = 0;

    bool operator==(const Percussion&) const = default;
};

// A MIDI variable-length quantity's value and its length in bytes.
struct MidiQuantity {
    std::uint32_t value = 0;
    std::size_t length = 0;
};

// Reads the quantity at `pos`: up to four bytes of seven bits, most
// significant first. Fails with SmfEvents at `pos` when the bytes end first
// or the fourth byte still has bit 7 set.
Result<MidiQuantity> read_vlq(std::span<const std::uint8_t> bytes, std::size_t pos);

// The programs and drum notes that a Standard MIDI File uses. Offsets in its
// errors count from the start of the track body (the start of the file for
// a chunk that runs past the end).
Result<ChannelScan> scan_channels(std::span<const std::uint8_t> midi);
// The scan's programs and drum programs together, ascending without repeats.
Result<std::vector<std::uint8_t>> program_changes(std::span<const std::uint8_t> midi);

// The INST record of program p and the check that its 'snd ' exists.
Result<InstUse> resolve_inst_use(const ResourceFork& fork, std::uint8_t program);
// Every song of the fork in file order; the first failure of any song fails all.
Result<std::vector<SongMap>> resolve_songs(const ResourceFork& fork);
// The INSTs of id 128 or more, ordered by id (file order among equal ids).
Result<std::vector<Percussion>> drum_pool(const ResourceFork& fork);

} // namespace vek_music
