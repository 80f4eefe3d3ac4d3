// Builds Standard MIDI Files from the format description: the "MThd" header
// chunk, "MTrk" track chunks of delta-timed events (variable-length quantities
// of seven bits per byte, most significant first, bit 7 set on all but the
// last), and any other chunk as given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "support/big_endian_bytes.h"

namespace vek_fixtures::smf {

using Bytes = std::vector<std::uint8_t>;

using vek_fixtures::put_be16;
using vek_fixtures::put_be32;
// The variable-length quantity of v (v below 2^28).
void put_vlq(Bytes& out, std::uint32_t v);

// The bytes of one track body, event by event.
class Track {
public:
    // A delta time followed by `raw` as it is (a status byte or, for running
    // status, data bytes alone).
    Track& event(std::uint32_t delta, std::initializer_list<std::uint8_t> raw);
    Track& note_on(std::uint32_t delta, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
    Track& note_off(std::uint32_t delta, std::uint8_t channel, std::uint8_t note);
    Track& program(std::uint32_t delta, std::uint8_t channel, std::uint8_t program);
    Track& control(std::uint32_t delta, std::uint8_t channel, std::uint8_t controller, std::uint8_t value);
    // FF 51 03 and the microseconds per quarter note in three bytes.
    Track& tempo(std::uint32_t delta, std::uint32_t us_per_quarter);
    // FF type, the length, the data.
    Track& meta(std::uint32_t delta, std::uint8_t type, const Bytes& data);
    // F0, the length, the body.
    Track& sysex(std::uint32_t delta, const Bytes& body);
    // FF 2F 00.
    Track& end(std::uint32_t delta);
    // Bytes appended as they are, with no delta time.
    Track& raw(std::initializer_list<std::uint8_t> bytes);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A chunk: the four-character type, the body length (the real one unless
// given), the body.
Bytes chunk(std::string_view type, const Bytes& body);
Bytes chunk(std::string_view type, const Bytes& body, std::uint32_t declared_length);

// "MThd", length 6, format, track count, division.
Bytes header(std::uint16_t division, std::uint16_t tracks = 1, std::uint16_t format = 1);

// A whole file: the header and one "MTrk" chunk per track.
Bytes file(std::uint16_t division, const std::vector<Track>& tracks);

// A format-1 song at division 480 that lasts `quarters` quarter notes at 120
// beats a minute: a tempo track, four tracks on channels 0 to 3 (programs 0
// to 3, each with a volume) playing two-note chords every eighth, held for a
// quarter, and a drum track on channel 9 with a note every quarter.
Bytes song(std::uint32_t quarters);

} // namespace vek_fixtures::smf
