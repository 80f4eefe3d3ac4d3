/*
 * Writes Standard MIDI Files. Track methods append a variable-length delta time and then the event
 * bytes to the track's buffer, and each returns the track so calls can be chained. chunk, header
 * and file wrap the buffers into MThd and MTrk chunks. song builds a multi-track piece with
 * deterministic pseudo-random notes.
 */
#include "support/smf_builder.h"

#include <stdexcept>

namespace vek_fixtures::smf {

// Writes the value in 7-bit groups, most significant first, setting the top bit of every group but
// the last. For example, 200 becomes 0x81 0x48. The 28-bit limit keeps the result to four bytes.
void put_vlq(Bytes& out, std::uint32_t v) {
    if (v >= 1u << 28) throw std::invalid_argument("a MIDI quantity holds at most 28 bits");
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<std::uint8_t>(v & 0x7F));
        v >>= 7;
    } while (v != 0);
    for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] |= 0x80;
    out.insert(out.end(), groups.begin(), groups.end());
}

Track& Track::event(std::uint32_t delta, std::initializer_list<std::uint8_t> raw_bytes) {
    // Every event carries its full status byte.
    put_vlq(bytes_, delta);
    bytes_.insert(bytes_.end(), raw_bytes);
    return *this;
}

Track& Track::note_on(std::uint32_t delta, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    // The channel is ORed into the low nibble, so it must be below 16.
    return event(delta, {static_cast<std::uint8_t>(0x90 | channel), note, velocity});
}

Track& Track::note_off(std::uint32_t delta, std::uint8_t channel, std::uint8_t note) {
    // Note-offs always use release velocity 0x40.
    return event(delta, {static_cast<std::uint8_t>(0x80 | channel), note, 0x40});
}

Track& Track::program(std::uint32_t delta, std::uint8_t channel, std::uint8_t program_number) {
    return event(delta, {static_cast<std::uint8_t>(0xC0 | channel), program_number});
}

Track& Track::control(std::uint32_t delta, std::uint8_t channel, std::uint8_t controller,
                      std::uint8_t value) {
    return event(delta, {static_cast<std::uint8_t>(0xB0 | channel), controller, value});
}

Track& Track::tempo(std::uint32_t delta, std::uint32_t us_per_quarter) {
    // The tempo is three big-endian bytes of microseconds per quarter note, so 500000 means 120
    // beats per minute.
    return meta(delta, 0x51,
                {static_cast<std::uint8_t>(us_per_quarter >> 16),
                 static_cast<std::uint8_t>(us_per_quarter >> 8), static_cast<std::uint8_t>(us_per_quarter)});
}

Track& Track::meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
    event(delta, {0xFF, type});
    // The length of the meta data is itself a variable-length quantity.
    put_vlq(bytes_, static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Track& Track::sysex(std::uint32_t delta, const Bytes& body) {
    event(delta, {0xF0});
    put_vlq(bytes_, static_cast<std::uint32_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

Track& Track::end(std::uint32_t delta) { return meta(delta, 0x2F, {}); }

Track& Track::raw(std::initializer_list<std::uint8_t> more) {
    // Appends bytes with no delta time in front.
    bytes_.insert(bytes_.end(), more);
    return *this;
}

// The declared length is written as given, even when it differs from the body size.
Bytes chunk(std::string_view type, const Bytes& body, std::uint32_t declared_length) {
    if (type.size() != 4) throw std::invalid_argument("a chunk type has four characters");
    Bytes out(type.begin(), type.end());
    put_be32(out, declared_length);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes chunk(std::string_view type, const Bytes& body) {
    return chunk(type, body, static_cast<std::uint32_t>(body.size()));
}

// The body is written as format, track count, division, which is not the order of the parameters.
Bytes header(std::uint16_t division, std::uint16_t tracks, std::uint16_t format) {
    Bytes body;
    put_be16(body, format);
    put_be16(body, tracks);
    put_be16(body, division);
    return chunk("MThd", body);
}

Bytes file(std::uint16_t division, const std::vector<Track>& tracks) {
    Bytes out = header(division, static_cast<std::uint16_t>(tracks.size()));
    for (const auto& t : tracks) {
        const Bytes c = chunk("MTrk", t.bytes());
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes song(std::uint32_t quarters) {
    // With 480 ticks per quarter (see the call to file below), an eighth note is 240 ticks.
    constexpr std::uint32_t eighth = 240;
    std::vector<Track> tracks;
    // The tempo track ends at quarters * 480 ticks. The channel and drum tracks also total
    // quarters * 480 ticks.
    tracks.push_back(Track().tempo(0, 500000).end(quarters * 2 * eighth));
    std::uint32_t seed = 12345;
    for (std::uint8_t channel = 0; channel < 4; ++channel) {
        Track t;
        // Channel c uses program c and has its volume (controller 7) set to 127 - 10c.
        t.program(0, channel, channel).control(0, channel, 7, static_cast<std::uint8_t>(127 - 10 * channel));
        // Each chord starts an eighth after the last and ends a quarter after
        // it starts, so two chords overlap at any time.
        std::uint8_t held[2][2] = {};
        // Step i is the i-th eighth. From step 2 on, the chord stored in slot i % 2 was started at
        // step i - 2 and is released before that slot is refilled. Only the first event of a step
        // carries the eighth's delta.
        for (std::uint32_t i = 0; i < quarters * 2; ++i) {
            std::uint32_t delta = i == 0 ? 0 : eighth;
            if (i >= 2) {
                for (std::uint8_t note : held[i % 2]) {
                    t.note_off(delta, channel, note);
                    delta = 0;
                }
            }
            for (auto& note : held[i % 2]) {
                // A linear congruential generator gives the same notes on every call. The pitch
                // falls in 36 + 12c to 36 + 12c + 23, and the velocity in 64 to 127.
                seed = seed * 1103515245u + 12345u;
                note = static_cast<std::uint8_t>(36 + 12 * channel + (seed >> 16) % 24);
                t.note_on(delta, channel, note, static_cast<std::uint8_t>(64 + (seed >> 8) % 64));
                delta = 0;
            }
        }
        tracks.push_back(t.end(eighth));
    }
    Track drums;
    for (std::uint32_t i = 0; i < quarters; ++i)
        drums.note_on(i == 0 ? 0 : 2 * eighth, 9, static_cast<std::uint8_t>(35 + i % 12), 100);
    tracks.push_back(drums.end(2 * eighth));
    return file(480, tracks);
}

} // namespace vek_fixtures::smf
