// Builds HMP songs from the format description: the 904-byte header
// ("HMIMIDIP", the version "013195", the track count at 48 and the tempo at
// 56, little-endian) and one chunk per track (three 32-bit words, the second
// the chunk length including them, then the event stream). Event streams are
// written with HMP delta times: 7-bit groups least significant first, the
// last byte with bit 7 set. Nothing here uses the code under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek_fixtures::hmp {

using Bytes = std::vector<std::uint8_t>;

// An HMP delta time.
Bytes delta(std::uint32_t ticks);
// A MIDI variable-length quantity (as the lengths of 0xF0, 0xF7 and 0xFF events).
Bytes vlq(std::uint32_t value);

// An event stream, written delta by delta and event by event.
class Stream {
public:
    Stream& wait(std::uint32_t ticks);
    // Any bytes as they are (a status byte, data bytes, running status).
    Stream& raw(const Bytes& bytes);
    Stream& note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
    Stream& note_off(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
    Stream& control(std::uint8_t channel, std::uint8_t controller, std::uint8_t value);
    Stream& program(std::uint8_t channel, std::uint8_t program);
    Stream& pitch_bend(std::uint8_t channel, std::uint8_t lsb, std::uint8_t msb);
    Stream& meta(std::uint8_t type, const Bytes& body);
    Stream& sysex(const Bytes& body);
    Stream& end_of_track();
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

struct Song {
    std::vector<Bytes> tracks;
    std::uint32_t bpm = 120;
    // Stored instead of the number of tracks.
    std::optional<std::uint32_t> track_count;
    std::string signature = "HMIMIDIP";
    std::string version = "013195";
};

inline constexpr std::size_t header_size = 904;
inline constexpr std::size_t chunk_header_size = 12;

Bytes build(const Song& song);

} // namespace vek_fixtures::hmp
