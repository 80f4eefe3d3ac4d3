/*
 * Builds HMP song bytes in two stages: Stream collects one track's events, every event method
 * appending through raw() and returning the stream so calls can be chained, and build() then
 * writes the fixed header and wraps each collected track in a chunk. Delta times and event lengths
 * use two opposite variable-length codings, delta() and vlq(), so each event kind must use the
 * right one.
 */
#include "support/hmp_builder.h"

#include <algorithm>

namespace vek_fixtures::hmp {

namespace {

// Writes v little-endian; at() throws std::out_of_range rather than writing past the buffer, so
// the four bytes must already exist.
void put_le32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        out.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

// Emits the least significant 7-bit group first and marks the last byte, not the others; 200
// (0xC8) gives 48 81, and 0 gives the single byte 80.
Bytes delta(std::uint32_t ticks) {
    Bytes out;
    while (ticks >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(ticks & 0x7F));
        ticks >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(ticks | 0x80));
    return out;
}

// Emits the most significant group first with bit 7 set on every byte but the last, the reverse of
// delta(); 200 gives 81 48, and 0 gives 00.
Bytes vlq(std::uint32_t value) {
    Bytes reversed = {static_cast<std::uint8_t>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7)
        reversed.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return Bytes(reversed.rbegin(), reversed.rend());
}

Stream& Stream::wait(std::uint32_t ticks) { return raw(delta(ticks)); }

Stream& Stream::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Stream& Stream::note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    return raw({static_cast<std::uint8_t>(0x90 | channel), key, velocity});
}

Stream& Stream::note_off(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    return raw({static_cast<std::uint8_t>(0x80 | channel), key, velocity});
}

Stream& Stream::control(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    return raw({static_cast<std::uint8_t>(0xB0 | channel), controller, value});
}

Stream& Stream::program(std::uint8_t channel, std::uint8_t program) {
    return raw({static_cast<std::uint8_t>(0xC0 | channel), program});
}

Stream& Stream::pitch_bend(std::uint8_t channel, std::uint8_t lsb, std::uint8_t msb) {
    return raw({static_cast<std::uint8_t>(0xE0 | channel), lsb, msb});
}

// The length is a vlq, so end_of_track() comes out as FF 2F 00.
Stream& Stream::meta(std::uint8_t type, const Bytes& body) {
    raw({0xFF, type});
    raw(vlq(static_cast<std::uint32_t>(body.size())));
    return raw(body);
}

Stream& Stream::sysex(const Bytes& body) {
    raw({0xF0});
    raw(vlq(static_cast<std::uint32_t>(body.size())));
    return raw(body);
}

Stream& Stream::end_of_track() { return meta(0x2F, {}); }

// The header starts zeroed, so any field not written here stays 0.
Bytes build(const Song& song) {
    Bytes out(header_size, 0);
    std::copy(song.signature.begin(), song.signature.end(), out.begin());
    std::copy(song.version.begin(), song.version.end(), out.begin() + 8);
    put_le32(out, 48, song.track_count.value_or(static_cast<std::uint32_t>(song.tracks.size())));
    put_le32(out, 56, song.bpm);
    for (std::size_t i = 0; i < song.tracks.size(); ++i) {
        const std::size_t at = out.size();
        out.resize(at + chunk_header_size, 0);
        // Each chunk's words are the track index, then the length counting these 12 bytes (a
        // 5-byte track gives 17), then a third word left 0 by the resize.
        put_le32(out, at, static_cast<std::uint32_t>(i));
        put_le32(out, at + 4, static_cast<std::uint32_t>(chunk_header_size + song.tracks[i].size()));
        out.insert(out.end(), song.tracks[i].begin(), song.tracks[i].end());
    }
    return out;
}

} // namespace vek_fixtures::hmp
