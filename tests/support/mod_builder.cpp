/*
 * Builds tracker module images from a format-neutral Song. protracker() turns it into a ProTracker
 * layout, 4-byte cells from protracker_cell, and build(ProTracker) serializes the header, patterns
 * and sample data. p41a() turns it into a P41A layout: packed_effect recodes the effects, and
 * pack_track run-length codes each channel with packed_cell. build(P41A) then writes the header,
 * sample headers, track data, track table and sample data, and patches in the section offsets
 * last. Invalid effect parameters throw std::invalid_argument.
 */
#include "support/mod_builder.h"

#include <algorithm>
#include <stdexcept>

#include "support/big_endian_bytes.h"

namespace vek_fixtures::mod {

namespace {

// Indexed by note index, with index 0 holding 0 for no note. period_of uses at(), which throws
// std::out_of_range past index 36.
constexpr std::array<std::uint16_t, 37> periods = {
    0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

bool is_empty(const Note& n) { return n.note == 0 && n.sample == 0 && n.effect == 0 && n.param == 0; }

// The effect and parameter as the packed format stores them.
std::pair<std::uint8_t, std::uint8_t> packed_effect(const Note& n) {
    // Effect 0 with a nonzero parameter is stored as effect 8, which is why a literal effect 8 is
    // refused further down.
    if (n.effect == 0 && n.param != 0) return {8, n.param}; // arpeggio
    const bool slide = n.effect == 5 || n.effect == 6 || n.effect == 0x0A;
    // Slides with a parameter of 0x80 or more keep only the high nibble behind 0x80, so 0xF0
    // becomes 0x8F. Any set low nibble throws.
    if (slide && n.param >= 0x80) {
        if ((n.param & 0x0F) != 0) throw std::invalid_argument("P41A cannot store this slide parameter");
        return {n.effect, static_cast<std::uint8_t>(0x80 | (n.param >> 4))};
    }
    if (n.effect == 8) throw std::invalid_argument("P41A stores effect 8 as an arpeggio");
    return {n.effect, n.param};
}

// One channel of all rows, each written cell followed by its empty rows.
Bytes pack_track(const Pattern& p, std::size_t channel) {
    Bytes out;
    std::size_t row = 0;
    // The cell at row is always written, empty or not. next then skips the empty rows after it,
    // which become the run byte. A cell at row 0 with rows 1 to 3 empty gives next = 4 and run 3,
    // and the loop goes on at row 4. An all-empty channel is one cell with run 63.
    while (row < 64) {
        std::size_t next = row + 1;
        while (next < 64 && next - row - 1 < 127 && is_empty(p[next][channel]))
            ++next;
        const Note& n = p[row][channel];
        const auto [effect, param] = packed_effect(n);
        const auto cell =
            packed_cell(n.note, n.sample, effect, param, static_cast<std::uint8_t>(next - row - 1));
        out.insert(out.end(), cell.begin(), cell.end());
        row = next;
    }
    return out;
}

} // namespace

std::uint16_t period_of(std::uint8_t note_index) { return periods.at(note_index); }

std::array<std::uint8_t, 4> protracker_cell(std::uint16_t period, std::uint8_t sample, std::uint8_t effect,
                                            std::uint8_t param) {
    // Sample bit 4 lands in bit 4 of the first byte, above the period's high bits, and the
    // sample's low nibble shares the third byte with the effect. Period 0x358, sample 0x12, effect
    // 0xC and param 0x40 give 13 58 2C 40.
    return {static_cast<std::uint8_t>((sample & 0x10) | (period >> 8)), static_cast<std::uint8_t>(period),
            static_cast<std::uint8_t>((sample & 0x0F) << 4 | (effect & 0x0F)), param};
}

Bytes build(const ProTracker& m) {
    // The title is cut at 20 bytes and zero-padded. Each of the 31 sample headers takes 30 bytes
    // with a zeroed name. With the 2 length bytes, 128 order bytes and a 4-byte mark the header
    // comes to 1084 bytes.
    Bytes out(20, 0);
    std::copy_n(m.title.begin(), std::min<std::size_t>(m.title.size(), 20), out.begin());
    for (std::size_t i = 0; i < 31; ++i) {
        // Slots past the given samples get a default header with repeat length 1.
        const ProTrackerSample s = i < m.samples.size() ? m.samples[i] : ProTrackerSample{};
        out.resize(out.size() + 22, 0); // name
        put_be16(out, s.length);
        out.push_back(s.finetune);
        out.push_back(s.volume);
        put_be16(out, s.repeat_start);
        put_be16(out, s.repeat_length);
    }
    out.push_back(m.song_length);
    out.push_back(m.restart);
    for (std::size_t i = 0; i < 128; ++i)
        out.push_back(i < m.order.size() ? m.order[i] : 0);
    for (const char c : m.mark)
        out.push_back(static_cast<std::uint8_t>(c));
    for (const auto& p : m.patterns)
        out.insert(out.end(), p.begin(), p.end());
    out.insert(out.end(), m.sample_data.begin(), m.sample_data.end());
    return out;
}

Bytes protracker(const Song& song) {
    ProTracker m;
    for (const auto& s : song.samples) {
        // Length is stored in words, so a 100-byte sample gets 50. A negative finetune keeps its
        // bits, so -1 is stored as 255.
        m.samples.push_back({static_cast<std::uint16_t>(s.data.size() / 2),
                             static_cast<std::uint8_t>(s.finetune), s.volume, s.repeat_start,
                             s.repeat_length});
        m.sample_data.insert(m.sample_data.end(), s.data.begin(), s.data.end());
    }
    m.song_length = static_cast<std::uint8_t>(song.positions.size());
    for (std::size_t i = 0; i < song.positions.size(); ++i) {
        m.order.push_back(static_cast<std::uint8_t>(i));
        Bytes pattern;
        // Cells go row by row with a row's four channels together, 16 bytes per row and 1024 per
        // pattern.
        for (const auto& row : song.positions[i]) {
            for (const auto& n : row) {
                const auto cell = protracker_cell(period_of(n.note), n.sample, n.effect, n.param);
                pattern.insert(pattern.end(), cell.begin(), cell.end());
            }
        }
        m.patterns.push_back(pattern);
    }
    return build(m);
}

std::array<std::uint8_t, 4> packed_cell(std::uint8_t note_index, std::uint8_t sample, std::uint8_t effect,
                                        std::uint8_t param, std::uint8_t run) {
    // The note index is doubled with sample bit 4 in the lowest bit. Note 1 with sample 0x11 and
    // effect 3 gives first bytes 03 13.
    return {static_cast<std::uint8_t>(note_index * 2 | ((sample >> 4) & 1)),
            static_cast<std::uint8_t>((sample & 0x0F) << 4 | (effect & 0x0F)), param, run};
}

std::array<std::uint8_t, 4> back_reference(std::uint8_t count, std::uint16_t offset) {
    // The count is stored minus one, so 3 cells at offset 0x0102 give 80 02 01 02.
    return {0x80, static_cast<std::uint8_t>(count - 1), static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(offset)};
}

BuiltP41A build(const P41A& m) {
    BuiltP41A built;
    Bytes& out = built.bytes;
    for (const char c : std::string("P41A"))
        out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
    // Bytes 4 to 7 hold a zero, the position count, the sample count and a zero. An explicit value
    // replaces the derived count.
    out.push_back(m.positions.value_or(static_cast<std::uint8_t>(m.track_table.size())));
    out.push_back(m.sample_count.value_or(static_cast<std::uint8_t>(m.samples.size())));
    out.push_back(0);
    // The resize holds bytes 8 to 19 for the three section offsets, plus 16 zeroed bytes per
    // sample header. They are set only after every section has been placed.
    out.resize(20 + 16 * m.samples.size(), 0);
    built.track_data = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), m.track_data.begin(), m.track_data.end());
    built.track_table = static_cast<std::uint32_t>(out.size());
    for (const auto& position : m.track_table) {
        for (const std::uint16_t track : position)
            put_be16(out, track);
    }
    built.sample_data = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), m.sample_data.begin(), m.sample_data.end());
    // The offsets are stored relative to byte 4.
    set_be32(out, 8, built.track_data - 4);
    // With one sample header the track data starts at byte 36, so 32 is stored at byte 8. The
    // other two offsets follow the same rule.
    set_be32(out, 12, built.track_table - 4);
    set_be32(out, 16, built.sample_data - 4);
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        const P41Sample& s = m.samples[i];
        const std::size_t at = 20 + 16 * i;
        // Byte 12 of each sample header is left zero.
        set_be32(out, at, s.start);
        set_be16(out, at + 4, s.length);
        set_be32(out, at + 6, s.loop_start);
        set_be16(out, at + 10, s.repeat_length);
        out[at + 13] = s.volume;
        set_be16(out, at + 14, static_cast<std::uint16_t>(s.finetune));
    }
    return built;
}

Bytes p41a(const Song& song) {
    P41A m;
    for (const auto& s : song.samples) {
        const auto start = static_cast<std::uint32_t>(m.sample_data.size());
        // start is the sample's byte offset in the sample data, and the loop start adds the repeat
        // start converted from words to bytes. A sample after 100 data bytes with repeat start 10
        // gets start 100 and loop start 120.
        m.samples.push_back({start, static_cast<std::uint16_t>(s.data.size() / 2),
                             start + 2 * std::uint32_t{s.repeat_start}, s.repeat_length, s.volume,
                             static_cast<std::int16_t>(s.finetune * 74)});
        m.sample_data.insert(m.sample_data.end(), s.data.begin(), s.data.end());
    }
    for (const auto& pattern : song.positions) {
        std::array<std::uint16_t, 4> tracks{};
        for (std::size_t c = 0; c < 4; ++c) {
            // A channel's table entry is the track data size before its track is appended.
            // pack_track emits no back-references, so no two tracks share data.
            tracks[c] = static_cast<std::uint16_t>(m.track_data.size());
            const Bytes track = pack_track(pattern, c);
            m.track_data.insert(m.track_data.end(), track.begin(), track.end());
        }
        m.track_table.push_back(tracks);
    }
    return build(m).bytes;
}

} // namespace vek_fixtures::mod
