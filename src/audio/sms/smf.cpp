/*
 * Parses a Standard MIDI File from a byte span into an SmfSong. events checks the MThd header and
 * takes the division. It then walks the chunks by their 8-byte headers, skips all but MTrk chunks,
 * and hands each non-empty track body to a TrackReader. Each reader appends events, with ticks
 * counted from its own track's start, to one shared vector, which is stable-sorted by tick at the
 * end. read_vlq, data2 and length_prefixed do the bounds-checked reads, and any failure returns a
 * malformed-SMF Error that ends the whole parse.
 */
#include "audio/sms/smf.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "support/binio/load.h"
#include "support/checked.h"

namespace sms_audio {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The 8-byte MThd chunk header plus its three 16-bit fields (format, track count, division); the
// division is read at offset 12 whatever the declared header length is.
constexpr std::size_t header_min_len = 14;
constexpr std::size_t chunk_header_len = 8;
constexpr std::array<std::uint8_t, 4> mthd = {'M', 'T', 'h', 'd'};
constexpr std::array<std::uint8_t, 4> mtrk = {'M', 'T', 'r', 'k'};

constexpr std::uint8_t meta_tempo = 0x51;
constexpr std::uint8_t meta_end_of_track = 0x2F;

vek::Unexpected<Error> malformed(std::string text) {
    return vek::unexpected(Error::malformed_smf(std::move(text)));
}

// Big-endian unsigned load of `width` bytes; every caller checks the range first, so the failure
// text names a load outside that checked range.
std::uint32_t load_be(Bytes bytes, std::size_t at, std::size_t width) {
    return vek_binio::load_uint_or_fail(bytes, at, width, vek_binio::Endian::Big,
                                        "SMF: load outside the checked range");
}

// The range is checked before comparing, so a tag that would run past the end gives false instead
// of a read beyond the span.
bool has_tag(Bytes bytes, std::size_t at, const std::array<std::uint8_t, 4>& tag) {
    return vek::range_fits(at, tag.size(), bytes.size()) &&
           std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The bytes of a length-prefixed body, as positions in the track.
struct Body {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The body whose length is the quantity at `pos`. Fails with `overflow_text`
// when its end does not fit the arithmetic and with `truncated_text` when it
// passes the end of the track.
vek::Result<Body, Error> length_prefixed(Bytes track, std::size_t pos, const char* overflow_text,
                                         const char* truncated_text) {
    auto len = read_vlq(track, pos);
    if (!len) return vek::unexpected(std::move(len).error());
    // Example: if the bytes at pos are 0x81 0x00, the length is 128 in two bytes, so the body runs
    // from pos + 2 to pos + 130. Both additions are checked, since they could otherwise wrap.
    const auto start = vek::checked_add(pos, len->length);
    const auto end = start ? vek::checked_add(*start, std::size_t{len->value}) : std::nullopt;
    if (!end) return malformed(overflow_text);
    if (*end > track.size()) return malformed(truncated_text);
    return Body{*start, *end};
}

// Reads one track body from its first byte and appends each recorded event to the shared output,
// stamped with the track's own tick; pos_, tick_ and running_ are its whole state, and one reader
// is built per track.
class TrackReader {
public:
    TrackReader(Bytes body, std::vector<SmfEvent>& out) : body_(body), out_(out) {}

    vek::Result<void, Error> read() {
        while (pos_ < body_.size()) {
            auto delta = read_vlq(body_, pos_);
            if (!delta) return vek::unexpected(std::move(delta).error());
            pos_ += delta->length;
            // A delta must be followed by a status or data byte; the loop itself ends cleanly when
            // the body ends between events.
            if (pos_ >= body_.size()) return malformed("truncated status");
            std::uint8_t status = body_[pos_];
            // A byte with the high bit opens a new status and is consumed; otherwise it is the
            // first data byte under running status and stays at pos_ for the message reader.
            if (status & 0x80) {
                ++pos_;
            } else if (running_) {
                status = *running_;
            } else {
                return malformed("running status with no prior status");
            }
            // The tick advances before the event is read, so each event is stamped with its own
            // time.
            tick_ += delta->value;
            auto done = event(status);
            if (!done) return vek::unexpected(std::move(done).error());
            // Anything after an end-of-track meta event is ignored.
            if (*done) break;
        }
        return {};
    }

private:
    // Reads the event that `status` opens; true when it ends the track.
    vek::Result<bool, Error> event(std::uint8_t status) {
        // Sysex events are skipped by their length and cancel running status, so a data byte right
        // after one fails as running status with no prior status.
        if (status == 0xF0 || status == 0xF7) {
            auto body = length_prefixed(body_, pos_, "sysex length overflow", "truncated sysex");
            if (!body) return vek::unexpected(std::move(body).error());
            pos_ = body->end;
            running_.reset();
            return false;
        }
        if (status == 0xFF) return meta();
        // The remaining system statuses (F1 to F6, F8 to FE) carry no length, so they cannot be
        // skipped and fail the parse.
        if (status > 0xF0) return malformed(fmt::format("unexpected status {:#x}", status));
        // Only channel messages set running status.
        running_ = status;
        auto ok = channel_message(status);
        if (!ok) return vek::unexpected(std::move(ok).error());
        return false;
    }

    vek::Result<bool, Error> meta() {
        if (pos_ >= body_.size()) return malformed("truncated event");
        const std::uint8_t type = body_[pos_];
        ++pos_;
        auto body = length_prefixed(body_, pos_, "meta length overflow", "truncated meta");
        if (!body) return vek::unexpected(std::move(body).error());
        // A tempo body other than three bytes is skipped like any unknown meta event; three bytes
        // give microseconds per quarter note, at most 2^24 - 1.
        if (type == meta_tempo && body->end - body->start == 3) {
            push(SmfEventKind::Tempo, 0, 0, 0, load_be(body_, body->start, 3));
        } else if (type == meta_end_of_track) {
            push(SmfEventKind::EndOfTrack, 0, 0, 0, 0);
            // Reading stops here, so pos_ is not moved past the body.
            return true;
        }
        pos_ = body->end;
        // Meta events also cancel running status.
        running_.reset();
        return false;
    }

    vek::Result<void, Error> channel_message(std::uint8_t status) {
        const auto channel = static_cast<std::uint8_t>(status & 0x0F);
        switch (status & 0xF0) {
        case 0xC0:
        // Program change and channel pressure take one data byte; pressure is read only to keep
        // the position right and produces no event.
        case 0xD0: {
            if (pos_ >= body_.size()) return malformed("truncated event");
            const std::uint8_t value = body_[pos_++];
            if ((status & 0xF0) == 0xC0) push(SmfEventKind::ProgramChange, channel, value, 0, 0);
            return {};
        }
        default:
            break;
        }
        // Note, key pressure, control and pitch bend messages take two data bytes, which are
        // consumed even for kinds that are not recorded.
        auto data = data2(body_, pos_);
        if (!data) return vek::unexpected(std::move(data).error());
        const auto [a, b] = *data;
        switch (status & 0xF0) {
        case 0x80:
            push(SmfEventKind::NoteOff, channel, a, 0, 0);
            break;
        case 0x90:
            // A note-on with velocity 0 is a note-off.
            if (b != 0) {
                push(SmfEventKind::NoteOn, channel, a, b, 0);
            } else {
                push(SmfEventKind::NoteOff, channel, a, 0, 0);
            }
            break;
        case 0xB0:
            push(SmfEventKind::ControlChange, channel, a, b, 0);
            break;
        default: // 0xA0 key pressure and 0xE0 pitch bend are not played.
            break;
        }
        return {};
    }

    void push(SmfEventKind kind, std::uint8_t channel, std::uint8_t d1, std::uint8_t d2,
              std::uint32_t tempo) {
        out_.push_back(SmfEvent{kind, channel, d1, d2, tempo, tick_});
    }

    Bytes body_;
    std::vector<SmfEvent>& out_;
    std::size_t pos_ = 0;
    std::uint64_t tick_ = 0;
    std::optional<std::uint8_t> running_;
};

} // namespace

vek::Result<Vlq, Error> read_vlq(Bytes track, std::size_t pos) {
    Vlq out;
    // At most four bytes of seven bits give 28 bits, which fit the 32-bit value; e.g. 0x81 0x00
    // gives 128 with length 2, and 0x7F gives 127 with length 1.
    for (std::size_t i = 0; i < 4; ++i) {
        // pos is checked first so that size - pos cannot wrap below zero.
        if (pos >= track.size() || i >= track.size() - pos) return malformed("truncated VLQ");
        const std::uint8_t b = track[pos + i];
        out.value = out.value << 7 | (b & 0x7Fu);
        if (!(b & 0x80)) {
            out.length = i + 1;
            return out;
        }
    }
    // A fourth byte that still has its continuation bit makes the quantity too long.
    return malformed("VLQ too long");
}

vek::Result<std::array<std::uint8_t, 2>, Error> data2(Bytes track, std::size_t& pos) {
    if (!vek::range_fits(pos, 2, track.size())) return malformed("truncated event");
    const std::array<std::uint8_t, 2> out = {track[pos], track[pos + 1]};
    pos += 2;
    return out;
}

vek::Result<SmfSong, Error> events(Bytes bytes) {
    if (bytes.size() < header_min_len || !has_tag(bytes, 0, mthd)) return malformed("missing MThd");
    SmfSong song;
    const auto division = static_cast<std::uint16_t>(load_be(bytes, 12, 2));
    // Bit 15 marks SMPTE timing, which is refused; a division of 0 becomes 1 to keep SmfSong's
    // at-least-1 rule.
    if (division & 0x8000) return malformed("SMPTE time division not supported");
    song.division = division == 0 ? 1 : division;

    const std::uint64_t header_len = load_be(bytes, 4, 4);
    // header_len holds a 32-bit value in 64 bits, so adding 8 or 16 cannot overflow.
    if (header_len + 8 > bytes.size()) return malformed("MThd length exceeds file");
    // When no whole chunk header fits after the header, the song is returned with no events.
    if (header_len + 16 > bytes.size()) return song;

    std::size_t pos = static_cast<std::size_t>(header_len + 8);
    while (vek::range_fits(pos, chunk_header_len, bytes.size())) {
        const std::size_t body_start = pos + chunk_header_len;
        const std::size_t length = load_be(bytes, pos + 4, 4);
        // A body that fits ends within the file, so pos = body_start + length below cannot wrap;
        // non-track chunks are skipped but must fit too.
        const bool fits = vek::range_fits(body_start, length, bytes.size());
        if (has_tag(bytes, pos, mtrk)) {
            if (!fits) return malformed("truncated track");
            // Empty tracks are skipped without a reader.
            if (length != 0) {
                auto track = TrackReader(bytes.subspan(body_start, length), song.events).read();
                if (!track) return vek::unexpected(std::move(track).error());
            }
        } else if (!fits) {
            return malformed("truncated chunk");
        }
        pos = body_start + length;
    }
    // The tracks are merged here; the stable sort keeps file order for equal ticks, so a tempo at
    // tick 0 in the first track stays before a note at tick 0 in the second.
    std::stable_sort(song.events.begin(), song.events.end(),
                     [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    return song;
}

} // namespace sms_audio
