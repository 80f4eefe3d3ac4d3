// The synthesizer's Standard MIDI File reader: the header, the chunks, and the
// events of every track merged into one list of the few kinds the sequencer
// plays, in time order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/sms/error.h"
#include "support/result.h"

namespace sms_audio {

enum class SmfEventKind : std::uint8_t {
    Tempo = 0,
    NoteOn = 1,
    NoteOff = 2,
    ProgramChange = 3,
    ControlChange = 4,
    EndOfTrack = 5,
};

struct SmfEvent {
    SmfEventKind kind = SmfEventKind::EndOfTrack;
    // MIDI channel 0-15 of note, program and control events.
    std::uint8_t channel = 0;
    // Note (note on and off), program, or controller number.
    std::uint8_t data1 = 0;
    // Velocity (note on) or controller value.
    std::uint8_t data2 = 0;
    // Microseconds per quarter note, tempo events only.
    std::uint32_t tempo = 0;
    // Absolute time in ticks from the start of the event's track.
    std::uint64_t tick = 0;

    bool operator==(const SmfEvent&) const = default;
};

struct SmfSong {
    // Ticks per quarter note, at least 1.
    std::uint16_t division = 1;
    // Ordered by tick; equal ticks keep the order of the tracks in the file
    // and, within a track, of the track.
    std::vector<SmfEvent> events;
};

// A variable-length quantity's value and its length in bytes.
struct Vlq {
    std::uint32_t value = 0;
    std::size_t length = 0;
};

// Reads the events of a Standard MIDI File.
vek::Result<SmfSong, Error> events(std::span<const std::uint8_t> bytes);

// Reads the variable-length quantity at `pos` of a track: up to four bytes of
// seven bits each, most significant first.
vek::Result<Vlq, Error> read_vlq(std::span<const std::uint8_t> track, std::size_t pos);

// The two data bytes at `pos` of a track; advances `pos` past them.
vek::Result<std::array<std::uint8_t, 2>, Error> data2(std::span<const std::uint8_t> track, std::size_t& pos);

} // namespace sms_audio
