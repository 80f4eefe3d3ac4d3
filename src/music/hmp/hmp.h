// HMP songs: a 904-byte header followed by one chunk per track, each holding
// a MIDI-like event stream whose delta times are coded least significant
// group first. Numbers are little-endian.
//
// Hmp::parse reads a song into tracks of events, Hmp::to_smf writes it as a
// format-1 Standard MIDI File, and Hmp::to_opl_events merges its tracks into
// one time-ordered list of note events for the FM synthesizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "music/error.h"

namespace vek_music {

namespace hmp {

// The events of a track stream. Channel events keep the status byte's low
// nibble as their channel and their data bytes as read (bit 7 unchecked).
struct Delta {
    std::uint32_t ticks = 0;
    bool operator==(const Delta&) const = default;
};
struct NoteOn {
    std::uint8_t channel = 0, key = 0, velocity = 0;
    bool operator==(const NoteOn&) const = default;
};
struct NoteOff {
    std::uint8_t channel = 0, key = 0, velocity = 0;
    bool operator==(const NoteOff&) const = default;
};
struct PolyPressure {
    std::uint8_t channel = 0, key = 0, pressure = 0;
    bool operator==(const PolyPressure&) const = default;
};
struct Control {
    std::uint8_t channel = 0, controller = 0, value = 0;
    bool operator==(const Control&) const = default;
};
struct Program {
    std::uint8_t channel = 0, program = 0;
    bool operator==(const Program&) const = default;
};
struct ChannelPressure {
    std::uint8_t channel = 0, pressure = 0;
    bool operator==(const ChannelPressure&) const = default;
};
// The two data bytes as stored: low 7 bits first, then high 7 bits.
struct PitchBend {
    std::uint8_t channel = 0, lsb = 0, msb = 0;
    bool operator==(const PitchBend&) const = default;
};
// The body of an 0xF0 message.
struct SysEx {
    std::vector<std::uint8_t> body;
    bool operator==(const SysEx&) const = default;
};
// The body of an 0xF7 message.
struct SysExEscape {
    std::vector<std::uint8_t> body;
    bool operator==(const SysExEscape&) const = default;
};
struct Meta {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> body;
    bool operator==(const Meta&) const = default;
};

using Event = std::variant<Delta, NoteOn, NoteOff, PolyPressure, Control, Program, ChannelPressure, PitchBend,
                           SysEx, SysExEscape, Meta>;

// One track's events in stream order: every event read is preceded by its Delta.
struct Track {
    std::vector<Event> events;
    bool operator==(const Track&) const = default;
};

// Where a track's event stream lies in the file.
struct Payload {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const Payload&) const = default;
};

} // namespace hmp

struct HmpHeader {
    std::uint32_t track_count = 0;
    std::uint32_t bpm = 0;

    // Needs 904 bytes, the signature "HMIMIDIP" and the version "013195".
    static Result<HmpHeader> parse(std::span<const std::uint8_t> input);
};

// The merged event list for the FM synthesizer.
struct OplNoteOn {
    std::uint8_t channel = 0, key = 0, velocity = 0;
    bool operator==(const OplNoteOn&) const = default;
};
struct OplNoteOff {
    std::uint8_t channel = 0, key = 0;
    bool operator==(const OplNoteOff&) const = default;
};
struct OplControl {
    std::uint8_t channel = 0, controller = 0, value = 0;
    bool operator==(const OplControl&) const = default;
};
struct OplProgram {
    std::uint8_t channel = 0, program = 0;
    bool operator==(const OplProgram&) const = default;
};
// The bend around its centre: -8192 to 8191 for 7-bit data bytes.
struct OplPitchBend {
    std::uint8_t channel = 0;
    std::int16_t bend = 0;
    bool operator==(const OplPitchBend&) const = default;
};
using OplEvent = std::variant<OplNoteOn, OplNoteOff, OplControl, OplProgram, OplPitchBend>;

struct OplTimedEvent {
    // Ticks since the previous entry (the first: since the song's start).
    std::uint32_t delta = 0;
    OplEvent event;
    bool operator==(const OplTimedEvent&) const = default;
};

struct OplEventList {
    std::vector<OplTimedEvent> events;
    std::uint16_t ticks_per_quarter = 60;
    std::uint32_t bpm = 0;
};

struct Hmp {
    std::vector<hmp::Track> tracks;
    std::uint32_t bpm = 0;

    // Header, track directory, then each track's events; the first failure ends the parse.
    static Result<Hmp> parse(std::span<const std::uint8_t> input);
    // The song as a format-1 Standard MIDI File. A song with more tracks
    // than the file header's 16-bit count can hold is refused.
    Result<std::vector<std::uint8_t>> to_smf() const;
    // Note, controller, program and pitch-bend events of all tracks, ordered
    // by time (equal times keep track order, then stream order).
    OplEventList to_opl_events() const;
};

namespace hmp {

// The (offset, length) of each track's event stream, from byte 904 on.
Result<std::vector<Payload>> parse_track_directory(std::span<const std::uint8_t> input,
                                                   const HmpHeader& header);
// Reads one track's event stream; offsets in errors count from the stream's start.
Result<Track> walk_events(std::span<const std::uint8_t> payload, std::size_t track);

} // namespace hmp

} // namespace vek_music
