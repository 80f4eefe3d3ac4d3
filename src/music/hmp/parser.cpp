/*
 * Reads an HMP file in three steps that must run in order. The header gives the track count and
 * tempo, the directory walk uses that count to locate each track chunk behind the header, and each
 * chunk's payload is then decoded by its own EventReader. The reader is a cursor over one payload:
 * it alternates a delta and an event, and it remembers the last status so that data bytes without
 * a status byte can reuse it. Every step reports the first failure and keeps nothing of a partial
 * song.
 */
#include <algorithm>
#include <optional>

#include "music/hmp/hmp.h"
#include "music/parse.h"

namespace vek_music {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Bytes before the first track chunk; the directory walk starts here.
constexpr std::size_t header_size = 904;
// Each chunk opens with 12 bytes, and its length field at chunk offset 4 counts them too.
constexpr std::size_t chunk_header_size = 12;
// A delta time and a MIDI length quantity take at most this many bytes.
constexpr std::size_t max_quantity_bytes = 4;

// Reads a track's event stream front to back. Every failure to find a byte
// where one is needed is TooShort against the stream's length.
class EventReader {
public:
    // One reader per track: pos_ and running_status_ start fresh, so running status never carries
    // over from another track.
    EventReader(Bytes payload, std::size_t track) : bytes_(payload), track_(track) {}

    Result<hmp::Track> read_all() {
        hmp::Track out;
        // Loops while bytes remain, so an empty payload gives a track with no events.
        while (pos_ < bytes_.size()) {
            auto delta = read_delta();
            if (!delta) return vek::unexpected(std::move(delta).error());
            out.events.push_back(hmp::Delta{*delta});
            // A delta that ends the stream with no event after it is reported as needing one more
            // byte.
            if (pos_ == bytes_.size()) return vek::unexpected(Error::too_short(pos_ + 1, bytes_.size()));
            auto event = read_event();
            if (!event) return vek::unexpected(std::move(event).error());
            out.events.push_back(std::move(*event));
        }
        return out;
    }

private:
    // Reading past the end always reports one byte more than the stream holds, wherever the read
    // began.
    Error ended() const { return Error::too_short(bytes_.size() + 1, bytes_.size()); }

    Result<std::uint8_t> next_byte() {
        if (pos_ >= bytes_.size()) return vek::unexpected(ended());
        return bytes_[pos_++];
    }

    // 7-bit groups, least significant first; the byte with bit 7 set ends it.
    Result<std::uint32_t> read_delta() {
        const std::size_t start = pos_;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < max_quantity_bytes; ++i) {
            auto b = next_byte();
            if (!b) return vek::unexpected(std::move(b).error());
            // Each group is shifted up by 7 per byte read: bytes 0x05 0x81 give 5 | (1 << 7) =
            // 133, and a single 0x85 gives 5.
            value |= std::uint32_t{*b & 0x7Fu} << (7 * i);
            if (*b & 0x80) return value;
        }
        // Four bytes without bit 7 set is an error at the delta's first byte, not a longer value.
        return vek::unexpected(Error::hmp_delta(track_, start, max_quantity_bytes));
    }

    // A MIDI variable-length quantity: most significant group first, bit 7
    // set on every byte but the last.
    Result<std::uint32_t> read_length() {
        const std::size_t start = pos_;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < max_quantity_bytes; ++i) {
            auto b = next_byte();
            if (!b) return vek::unexpected(std::move(b).error());
            // Each group shifts the value up first: bytes 0x81 0x00 give (1 << 7) | 0 = 128.
            value = value << 7 | (*b & 0x7Fu);
            if (!(*b & 0x80)) return value;
        }
        // A fifth continued byte is reported as TooShort, counted from the quantity's start.
        return vek::unexpected(Error::too_short(start + max_quantity_bytes + 1, bytes_.size()));
    }

    Result<std::vector<std::uint8_t>> read_body() {
        auto length = read_length();
        if (!length) return vek::unexpected(std::move(length).error());
        // Summed in 64 bits so a length near 2^32 cannot wrap past the bounds check below.
        const std::uint64_t end = std::uint64_t{pos_} + *length;
        if (end > bytes_.size()) return vek::unexpected(Error::too_short(end, bytes_.size()));
        std::vector<std::uint8_t> body(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                       bytes_.begin() + static_cast<std::ptrdiff_t>(end));
        pos_ = end;
        return body;
    }

    // The status byte, or the previous event's status again when a data byte
    // stands in its place (running status, whatever that status was).
    Result<std::uint8_t> read_status() {
        // No bounds check here: read_all only calls read_event after seeing that a byte remains at
        // pos_.
        const std::uint8_t b = bytes_[pos_];
        if (b & 0x80) {
            ++pos_;
            return b;
        }
        // A data byte before any event has succeeded in this track has no status to repeat.
        if (!running_status_) return vek::unexpected(Error::hmp_status(track_, pos_, b));
        return *running_status_;
    }

    Result<hmp::Event> read_event() {
        const std::size_t status_at = pos_;
        auto status = read_status();
        if (!status) return vek::unexpected(std::move(status).error());
        const std::uint8_t s = *status;
        auto event = decode(s, status_at);
        // Only a decoded event updates running status, so SysEx and Meta statuses become the
        // running status too.
        if (event) running_status_ = s;
        return event;
    }

    Result<hmp::Event> decode(std::uint8_t status, std::size_t status_at) {
        const auto channel = static_cast<std::uint8_t>(status & 0x0F);
        // Channel messages are chosen by the high nibble; 0xF0 to 0xFF fall through to the checks
        // below.
        switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            return two_data_bytes(status, channel);
        case 0xC0:
        case 0xD0: {
            auto d = next_byte();
            if (!d) return vek::unexpected(std::move(d).error());
            if ((status & 0xF0) == 0xC0) return hmp::Event{hmp::Program{channel, *d}};
            return hmp::Event{hmp::ChannelPressure{channel, *d}};
        }
        default:
            break;
        }
        // Both SysEx kinds carry a length-prefixed body, read by read_body.
        if (status == 0xF0 || status == 0xF7) {
            auto body = read_body();
            if (!body) return vek::unexpected(std::move(body).error());
            if (status == 0xF0) return hmp::Event{hmp::SysEx{std::move(*body)}};
            return hmp::Event{hmp::SysExEscape{std::move(*body)}};
        }
        if (status == 0xFF) {
            auto type = next_byte();
            if (!type) return vek::unexpected(std::move(type).error());
            auto body = read_body();
            if (!body) return vek::unexpected(std::move(body).error());
            return hmp::Event{hmp::Meta{*type, std::move(*body)}};
        }
        // The remaining system statuses (0xF1 to 0xFE, except 0xF7) are refused at the position of
        // their status byte.
        return vek::unexpected(Error::hmp_status(track_, status_at, status));
    }

    Result<hmp::Event> two_data_bytes(std::uint8_t status, std::uint8_t channel) {
        auto d1 = next_byte();
        if (!d1) return vek::unexpected(std::move(d1).error());
        auto d2 = next_byte();
        if (!d2) return vek::unexpected(std::move(d2).error());
        switch (status & 0xF0) {
        case 0x80:
            return hmp::Event{hmp::NoteOff{channel, *d1, *d2}};
        case 0x90:
            return hmp::Event{hmp::NoteOn{channel, *d1, *d2}};
        case 0xA0:
            return hmp::Event{hmp::PolyPressure{channel, *d1, *d2}};
        case 0xB0:
            return hmp::Event{hmp::Control{channel, *d1, *d2}};
        default:
            // Only 0xE0 reaches here, since decode passes just the five two-byte kinds.
            return hmp::Event{hmp::PitchBend{channel, *d1, *d2}};
        }
    }

    Bytes bytes_;
    std::size_t track_;
    std::size_t pos_ = 0;
    std::optional<std::uint8_t> running_status_;
};

} // namespace

Result<HmpHeader> HmpHeader::parse(Bytes input) {
    // The length is checked first, so the fixed offsets read below are always in range.
    if (input.size() < header_size) return vek::unexpected(Error::too_short(header_size, input.size()));
    if (!parse::has_magic(input, 0, "HMIMIDIP"))
        return vek::unexpected(Error::hmp_signature(input.subspan<0, 8>()));
    if (!parse::has_magic(input, 8, "013195"))
        return vek::unexpected(Error::hmp_version(input.subspan<8, 6>()));
    // The track count is the little-endian word at byte 48 and the tempo the one at byte 56; the
    // rest of the header is not read.
    return HmpHeader{parse::read_u32_le(input, 48), parse::read_u32_le(input, 56)};
}

Result<std::vector<hmp::Payload>> hmp::parse_track_directory(Bytes input, const HmpHeader& header) {
    const std::size_t len = input.size();
    std::vector<Payload> out;
    // Each chunk takes at least 12 bytes, so a huge count in a short file
    // fails below without a large allocation.
    out.reserve(
        std::min<std::size_t>(header.track_count, (len - std::min(len, header_size)) / chunk_header_size));
    // The cursor is 64-bit, so adding the chunk lengths read from the file cannot wrap.
    std::uint64_t c = header_size;
    for (std::uint32_t i = 0; i < header.track_count; ++i) {
        if (c + chunk_header_size > len)
            return vek::unexpected(Error::out_of_range("hmp subtrack chunk header", c, len));
        // A length below 12 would not even cover the chunk's own header, and would leave the
        // cursor stuck or moving backwards.
        const std::uint64_t chunk_len = parse::read_u32_le(input, c + 4);
        if (chunk_len < chunk_header_size)
            return vek::unexpected(Error::out_of_range("hmp subtrack chunk size", c + 4, len));
        if (c + chunk_len > len)
            return vek::unexpected(Error::out_of_range("hmp subtrack payload", c + 12, len));
        // Example: a chunk at 904 with length 112 gives a payload at 916 of 100 bytes, and the
        // next chunk starts at 1016.
        out.push_back({c + chunk_header_size, chunk_len - chunk_header_size});
        c += chunk_len;
    }
    return out;
}

Result<hmp::Track> hmp::walk_events(Bytes payload, std::size_t track) {
    return EventReader(payload, track).read_all();
}

Result<Hmp> Hmp::parse(Bytes input) {
    auto header = HmpHeader::parse(input);
    if (!header) return vek::unexpected(std::move(header).error());
    auto directory = hmp::parse_track_directory(input, *header);
    if (!directory) return vek::unexpected(std::move(directory).error());
    Hmp song;
    song.bpm = header->bpm;
    song.tracks.reserve(directory->size());
    for (std::size_t i = 0; i < directory->size(); ++i) {
        const auto& chunk = (*directory)[i];
        // Every directory entry lies inside input, so the subspan is in range; the index i names
        // the track in errors.
        auto track = hmp::walk_events(input.subspan(chunk.offset, chunk.length), i);
        if (!track) return vek::unexpected(std::move(track).error());
        song.tracks.push_back(std::move(*track));
    }
    return song;
}

} // namespace vek_music
