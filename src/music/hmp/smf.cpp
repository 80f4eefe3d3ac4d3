/*
 * Writes a parsed song as a format-1 Standard MIDI File. encode writes the 14-byte file header and
 * then calls put_track for each track, which writes a chunk with a placeholder length, emits the
 * events through EventWriter and then patches the real length in. HMP Delta events are not written
 * on their own: they are summed into a pending count, which becomes the variable-length delta
 * placed before the next event that is written.
 */
#include "music/hmp/smf.h"

#include <algorithm>
#include <limits>

#include "support/binio/writer.h"

#include "support/checked.h"

namespace vek_music::smf {

namespace {

using Out = std::vector<std::uint8_t>;

// The division written in the header, the same value OplEventList uses by default.
constexpr std::uint16_t ticks_per_quarter = 60;
constexpr std::uint32_t default_tempo = 500000; // microseconds per quarter note, 120 bpm
constexpr std::uint8_t end_of_track = 0x2F;

void put_u16(Out& out, std::uint16_t v) { vek_binio::Writer(out).integer(v, vek_binio::Endian::Big); }
void put_u32(Out& out, std::uint32_t v) { vek_binio::Writer(out).integer(v, vek_binio::Endian::Big); }

// Writes the four characters and drops the literal's terminating zero.
void put_text(Out& out, const char (&text)[5]) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(text[i]));
}

void put_body(Out& out, const std::vector<std::uint8_t>& body) {
    // The body length is written as a variable-length quantity; a body too large for 32 bits fails
    // instead of being cut short.
    push_vlq(out, vek::narrow_or_fail<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

void put_channel(Out& out, std::uint8_t kind, std::uint8_t channel) {
    out.push_back(static_cast<std::uint8_t>(kind | (channel & 0x0F)));
}

// One event with its full status byte.
struct EventWriter {
    Out& out;
    // put_track consumes every Delta before visiting, so reaching this means the caller broke that
    // rule.
    void operator()(const hmp::Delta&) const { vek::fail_internal("smf: a delta is not an event"); }
    void operator()(const hmp::NoteOff& e) const { channel3(0x80, e.channel, e.key, e.velocity); }
    void operator()(const hmp::NoteOn& e) const { channel3(0x90, e.channel, e.key, e.velocity); }
    void operator()(const hmp::PolyPressure& e) const { channel3(0xA0, e.channel, e.key, e.pressure); }
    void operator()(const hmp::Control& e) const { channel3(0xB0, e.channel, e.controller, e.value); }
    void operator()(const hmp::Program& e) const { channel2(0xC0, e.channel, e.program); }
    void operator()(const hmp::ChannelPressure& e) const { channel2(0xD0, e.channel, e.pressure); }
    // The bytes go out in their stored order, low 7 bits first, as MIDI expects.
    void operator()(const hmp::PitchBend& e) const { channel3(0xE0, e.channel, e.lsb, e.msb); }
    void operator()(const hmp::SysEx& e) const {
        out.push_back(0xF0);
        put_body(out, e.body);
    }
    void operator()(const hmp::SysExEscape& e) const {
        out.push_back(0xF7);
        put_body(out, e.body);
    }
    void operator()(const hmp::Meta& e) const {
        out.push_back(0xFF);
        out.push_back(e.type);
        put_body(out, e.body);
    }

    void channel2(std::uint8_t kind, std::uint8_t channel, std::uint8_t d1) const {
        put_channel(out, kind, channel);
        out.push_back(d1);
    }
    void channel3(std::uint8_t kind, std::uint8_t channel, std::uint8_t d1, std::uint8_t d2) const {
        channel2(kind, channel, d1);
        out.push_back(d2);
    }
};

// Microseconds per quarter note; only its low 24 bits are written.
std::uint32_t tempo_of(std::uint32_t bpm) { return bpm == 0 ? default_tempo : 60000000u / bpm; }

void put_tempo(Out& out, std::uint32_t bpm) {
    const std::uint32_t tempo = tempo_of(bpm);
    // A Set Tempo meta at delta 0: bpm 90 gives 60000000 / 90 = 666666 microseconds, and bpm 0
    // gives the 500000 default.
    out.insert(out.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16),
                           static_cast<std::uint8_t>(tempo >> 8), static_cast<std::uint8_t>(tempo)});
}

bool is_empty_end_of_track(const hmp::Event& e) {
    const auto* meta = std::get_if<hmp::Meta>(&e);
    return meta != nullptr && meta->type == end_of_track && meta->body.empty();
}

void put_track(Out& out, const hmp::Track& track, bool first, std::uint32_t bpm) {
    put_text(out, "MTrk");
    // Four placeholder bytes stand here until the whole chunk is written and its length is known.
    const std::size_t length_at = out.size();
    put_u32(out, 0);
    if (first) put_tempo(out, bpm);
    // Deltas accumulate (saturating) until the next event written.
    std::uint32_t pending = 0;
    for (const auto& e : track.events) {
        if (const auto* d = std::get_if<hmp::Delta>(&e)) {
            pending = vek::checked_add(pending, d->ticks).value_or(std::numeric_limits<std::uint32_t>::max());
            continue;
        }
        // Skipped without clearing pending, so the delta before a dropped End of Track carries on
        // to the next event or to the final one.
        if (is_empty_end_of_track(e)) continue;
        push_vlq(out, pending);
        pending = 0;
        std::visit(EventWriter{out}, e);
    }
    // Any deltas after the last written event become the delta of the single End of Track that
    // closes the chunk.
    push_vlq(out, pending);
    out.insert(out.end(), {0xFF, end_of_track, 0x00});
    Out length;
    // The length counts everything after the 4-byte length field itself.
    put_u32(length, vek::narrow_or_fail<std::uint32_t>(out.size() - length_at - 4));
    std::copy(length.begin(), length.end(), out.begin() + static_cast<std::ptrdiff_t>(length_at));
}

} // namespace

// Splits the value into 7-bit groups low first, then writes them high first with bit 7 on all but
// the last. Example: 200 gives groups 0x48 and 0x01, written as 0x81 0x48; 0 gives the single byte
// 0x00.
void push_vlq(Out& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

Out encode(const Hmp& song) {
    // to_smf checks the count first and returns an error, so this only stops a direct caller.
    vek::ensure(song.tracks.size() <= 0xFFFF, "smf::encode: more tracks than the header can count");
    std::size_t events = 0;
    for (const auto& t : song.tracks)
        events += t.events.size();
    Out out;
    // Only a size guess to limit reallocations: 14 header bytes, about 16 per track and 2 per
    // event.
    out.reserve(14 + 16 * song.tracks.size() + 2 * events);
    put_text(out, "MThd");
    put_u32(out, 6);
    // Format 1, then the track count and the ticks per quarter note.
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint16_t>(song.tracks.size()));
    put_u16(out, ticks_per_quarter);
    for (std::size_t i = 0; i < song.tracks.size(); ++i)
        put_track(out, song.tracks[i], i == 0, song.bpm);
    return out;
}

} // namespace vek_music::smf

namespace vek_music {

Result<std::vector<std::uint8_t>> Hmp::to_smf() const {
    // A song with too many tracks is refused here as an error, before encode's assertion could
    // trip.
    if (tracks.size() > 0xFFFF) return vek::unexpected(Error::smf_track_count(tracks.size()));
    return smf::encode(*this);
}

} // namespace vek_music
