/*
 * Reads a "P41A" packed module and rebuilds it as a ProTracker module. ModP41::parse checks the
 * header counts and the three section offsets, reads the 16-byte sample headers from byte 20 with
 * read_sample, unpacks every position's four tracks through unpack_patterns and TrackUnpacker,
 * then copies each sample's bytes. decode_cell turns each packed cell into ProTracker's
 * period-based form as TrackUnpacker places it. to_protracker then writes a 1084-byte header, the
 * patterns in position order and the copied sample bytes, in a buffer sized by depacked_len.
 */
#include "music/mod_p41.h"

#include <fmt/format.h>

#include <algorithm>

#include "music/parse.h"
#include "support/checked.h"

namespace vek_music {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Cell = std::array<std::uint8_t, 4>;

constexpr std::size_t max_positions = 127;
constexpr std::size_t max_samples = 31;
constexpr std::size_t sample_header_size = 16;
constexpr std::size_t rows = 64;
constexpr std::size_t channels = 4;
constexpr std::size_t protracker_header_size = 1084;
// read_sample refuses sample start and loop addresses at or above this, whatever the section
// length.
constexpr std::uint32_t address_limit = 0x80000000;
// The highest packed note byte that names a note; above it a cell is empty.
constexpr std::uint8_t last_note_byte = 73;

// The index is the note byte halved, so the highest note byte, 73, reads entry 36, the last one.
// Entry 0 is period 0, a cell with no note. The note byte's low bit is not part of the index.
constexpr std::array<std::uint16_t, 37> periods = {
    0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// Reads `width` bytes big-endian one at a time; the first missing byte ends
// the read with TooShort {its offset + 1}.
Result<std::uint32_t> bytes_at(Bytes input, std::uint64_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < width; ++k) {
        if (offset + k >= input.size())
            return vek::unexpected(Error::too_short(offset + k + 1, input.size()));
        value = value << 8 | input[static_cast<std::size_t>(offset + k)];
    }
    return value;
}

// A read of track data: TooShort {max(offset, input length) + 1} when it
// does not fit.
Result<void> check_track_read(Bytes input, std::uint64_t offset, std::size_t width) {
    if (offset + width > input.size())
        return vek::unexpected(
            Error::too_short(std::max<std::uint64_t>(offset, input.size()) + 1, input.size()));
    return {};
}

// A packed cell as a ProTracker cell. Note bytes above 73 make an empty cell;
// effect 8 is the packed arpeggio (effect 0); slides (5, 6, A) keep a
// negative parameter in their low nibble.
Cell decode_cell(const Cell& packed) {
    // Example: note byte 2 gives periods[1] = 856 (0x358), so the cell starts 03 58. Bit 0 of the
    // note byte becomes bit 4 of byte 0, the high nibble that ProTracker keeps beside the period.
    const std::uint8_t note = packed[0] & 0x7F;
    if (note > last_note_byte) return {0, 0, 0, 0};
    const std::uint16_t period = periods[note / 2];
    // Bytes 1 and 2 of the packed cell pass through as ProTracker's third and fourth bytes, and
    // the two special cases below patch them.
    Cell out = {static_cast<std::uint8_t>((packed[0] & 1) << 4 | period >> 8),
                static_cast<std::uint8_t>(period), packed[1], packed[2]};
    const std::uint8_t effect = packed[1] & 0x0F;
    if (effect == 8) {
        // Subtracting 8 clears the low nibble and keeps the high one: 0x18 becomes 0x10, effect 0
        // with the same upper nibble.
        out[2] = static_cast<std::uint8_t>(packed[1] - 8);
    } else if ((effect == 5 || effect == 6 || effect == 0x0A) && (packed[2] & 0x80)) {
        // The shift moves the low nibble up and drops the rest: 0xF3 becomes 0x30.
        out[3] = static_cast<std::uint8_t>(packed[2] << 4);
    }
    return out;
}
// Unpacks one channel of one pattern. It decodes cells from a track pointer until 64 rows are
// filled and writes only its own column of the shared pattern. A track has no end mark: reading
// stops when row_ reaches 64, and input that ends first gives TooShort.
class TrackUnpacker {
public:
    TrackUnpacker(Bytes input, std::uint64_t track_data, ProTrackerPattern& pattern, std::size_t channel)
        : input_(input), track_data_(track_data), pattern_(pattern), channel_(channel) {}

    Result<void> unpack(std::uint64_t pointer) {
        while (row_ < rows) {
            auto cell = read_cell(pointer);
            if (!cell) return vek::unexpected(std::move(cell).error());
            // Example: 80 02 01 10 reads three cells at track_data + 0x110, + 0x114 and + 0x118.
            // The offset counts from the start of the track data, not from this track. Each
            // referenced cell goes through place with its own run byte, and the copy stops early
            // once row 63 is filled.
            if ((*cell)[0] == 0x80) {
                // A back-reference: B1 + 1 cells from B2 × 256 + B3, each a plain cell.
                const std::uint64_t from = track_data_ + (std::uint64_t{(*cell)[2]} << 8 | (*cell)[3]);
                for (std::size_t j = 0; j <= (*cell)[1] && row_ < rows; ++j) {
                    auto referenced = read_cell(from + 4 * j);
                    if (!referenced) return vek::unexpected(std::move(referenced).error());
                    place(*referenced);
                }
            } else {
                place(*cell);
            }
            // The back-reference itself uses four bytes of this track, like any other cell.
            pointer += 4;
        }
        return {};
    }

private:
    Result<Cell> read_cell(std::uint64_t at) const {
        if (auto ok = check_track_read(input_, at, 4); !ok) return vek::unexpected(std::move(ok).error());
        Cell c;
        std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(at), 4, c.begin());
        return c;
    }

    // Cell (row, channel) sits at byte 4 × (4 × row + channel), 16 bytes per row. Callers keep row
    // below 64.
    void store(std::size_t row, const Cell& cell) {
        std::copy(cell.begin(), cell.end(),
                  pattern_.begin() + static_cast<std::ptrdiff_t>(4 * (channels * row + channel_)));
    }

    // Stores the cell at the current row and moves on as its run byte says:
    // 0 to 127 empty rows follow; -128 to -1 repeat the cell on the next
    // 256 - B3 rows.
    void place(const Cell& packed) {
        const Cell cell = decode_cell(packed);
        store(row_, cell);
        const std::uint8_t run = packed[3];
        if (run < 0x80) {
            // Example: run 3 at row 10 writes row 10, leaves rows 11 to 13 as the zeros they were
            // filled with, and goes on at row 14.
            row_ += std::size_t{run} + 1;
            return;
        }
        // Example: run 0xFE at row 10 gives 256 - 254 = 2 copies, on rows 11 and 12, then goes on
        // at row 13. A run that passes row 63 is clipped there.
        const std::size_t last = std::min(row_ + (256 - std::size_t{run}), rows - 1);
        for (std::size_t r = row_ + 1; r <= last; ++r)
            store(r, cell);
        row_ = std::max(last, row_) + 1;
    }

    Bytes input_;
    // The base that back-reference offsets count from.
    std::uint64_t track_data_;
    ProTrackerPattern& pattern_;
    std::size_t channel_;
    // The next row to fill. It can pass 64 after a long run of empty rows, which ends unpack.
    std::size_t row_ = 0;
};

// Sample header i, field by field, then its two address checks.
Result<P41Sample> read_sample(Bytes input, std::size_t index, std::uint64_t section_len) {
    // The headers follow the 20-byte file header, so sample 2's header starts at byte 52. Byte 12
    // of each header is not read.
    const std::uint64_t at = 20 + sample_header_size * index;
    struct Field {
        std::uint64_t offset;
        std::size_t width;
    };
    // start, length, loop start, repeat length, volume, finetune
    constexpr std::array<Field, 6> fields = {{{0, 4}, {4, 2}, {6, 4}, {10, 2}, {13, 1}, {14, 2}}};
    std::array<std::uint32_t, 6> v{};
    for (std::size_t f = 0; f < fields.size(); ++f) {
        auto got = bytes_at(input, at + fields[f].offset, fields[f].width);
        if (!got) return vek::unexpected(std::move(got).error());
        v[f] = *got;
    }
    P41Sample s;
    s.start = v[0];
    s.length = static_cast<std::uint16_t>(v[1]);
    s.loop_start = v[2];
    s.repeat_length = static_cast<std::uint16_t>(v[3]);
    s.volume = static_cast<std::uint8_t>(v[4]);
    // The u16 is read as two's complement, so 0xFF6C becomes -148.
    s.finetune = static_cast<std::int16_t>(static_cast<std::uint16_t>(v[5]));
    // start may equal section_len, which gives an empty slice at the end of the input. This bound
    // keeps the first iterator of parse's later copy inside the input.
    if (s.start >= address_limit || s.start > section_len) {
        return vek::unexpected(Error::player41_invalid(
            fmt::format("sample {} address {:#x} is outside the sample-data section", index, s.start)));
    }
    // Because loop_start is at least start, the subtraction for the loop offset in to_protracker
    // cannot wrap.
    if (s.loop_start >= address_limit || s.loop_start < s.start) {
        return vek::unexpected(Error::player41_invalid(fmt::format(
            "sample {} loop address {:#x} precedes its start {:#x}", index, s.loop_start, s.start)));
    }
    return s;
}

} // namespace

// read_u32 treats a read outside the input as a broken invariant, so the range is tested here
// first and an error value is returned instead.
Result<std::uint32_t> u32_at(Bytes input, std::size_t offset) {
    if (!vek::range_fits(offset, 4, input.size()))
        return vek::unexpected(Error::too_short(input.size() + 1, input.size()));
    return parse::read_u32(input, offset);
}

Result<std::vector<ProTrackerPattern>> unpack_patterns(Bytes input, std::size_t positions,
                                                       std::uint64_t track_data, std::uint64_t track_table) {
    std::vector<ProTrackerPattern> out;
    // Only parse limits positions, so the reservation is capped at 128 for any other caller.
    out.reserve(std::min(positions, max_positions + 1));
    for (std::size_t p = 0; p < positions; ++p) {
        ProTrackerPattern& pattern = out.emplace_back();
        // place never writes the rows that run bytes skip, so the pattern must start as zeros.
        pattern.fill(0);
        for (std::size_t c = 0; c < channels; ++c) {
            // Each position has eight bytes of track table, one u16 per channel, holding an offset
            // from the start of the track data. Example: position 3, channel 2 is read at
            // track_table + 28.
            const std::uint64_t word_at = track_table + 8 * p + 2 * c;
            // read_u16 fails hard outside the input, so the two bytes are checked first.
            if (auto ok = check_track_read(input, word_at, 2); !ok)
                return vek::unexpected(std::move(ok).error());
            const std::uint64_t track = track_data + parse::read_u16(input, word_at);
            if (auto ok = TrackUnpacker(input, track_data, pattern, c).unpack(track); !ok)
                return vek::unexpected(std::move(ok).error());
        }
    }
    return out;
}

Result<ModP41> ModP41::parse(Bytes input) {
    const std::size_t len = input.size();
    // The magic is tested before the length, so an input shorter than four bytes gives
    // UnknownFormat.
    if (!parse::has_magic(input, 0, "P41A")) return vek::unexpected(Error::unknown_format());
    if (len < 6) return vek::unexpected(Error::too_short(6, len));
    const std::uint8_t positions = input[5];
    if (positions > max_positions) {
        return vek::unexpected(Error::player41_invalid(
            fmt::format("pattern-list length {} exceeds the format limit {}", positions, max_positions)));
    }
    // Byte 5 exists but byte 6 does not, so TooShort names the 7 bytes needed.
    if (len == 6) return vek::unexpected(Error::too_short(7, len));
    const std::uint8_t sample_count = input[6];
    if (sample_count > max_samples) {
        return vek::unexpected(Error::player41_invalid(
            fmt::format("sample count {} exceeds the ProTracker limit {}", sample_count, max_samples)));
    }

    // The track-data offset is read byte by byte, so a cut input reports its first missing byte.
    // The other two offsets report input length + 1.
    auto stored_track_data = bytes_at(input, 8, 4);
    if (!stored_track_data) return vek::unexpected(std::move(stored_track_data).error());
    auto stored_track_table = u32_at(input, 12);
    if (!stored_track_table) return vek::unexpected(std::move(stored_track_table).error());
    auto stored_sample_data = u32_at(input, 16);
    if (!stored_sample_data) return vek::unexpected(std::move(stored_sample_data).error());
    // The offsets are stored relative to byte 4.
    const std::uint64_t track_data = std::uint64_t{*stored_track_data} + 4;
    const std::uint64_t track_table = std::uint64_t{*stored_track_table} + 4;
    const std::uint64_t sample_data = std::uint64_t{*stored_sample_data} + 4;
    if (track_data >= len)
        return vek::unexpected(Error::out_of_range("P41A track-data offset", track_data, len));
    if (track_table >= len)
        return vek::unexpected(Error::out_of_range("P41A track-table offset", track_table, len));
    if (sample_data >= len)
        return vek::unexpected(Error::out_of_range("P41A sample-data offset", sample_data, len));
    // Sample start addresses are checked against this length.
    const std::uint64_t section_len = len - sample_data;

    ModP41 out;
    out.positions = positions;
    // Samples are read before the patterns, so a bad sample header is reported first.
    for (std::size_t i = 0; i < sample_count; ++i) {
        auto sample = read_sample(input, i, section_len);
        if (!sample) return vek::unexpected(std::move(sample).error());
        out.samples.push_back(*sample);
    }
    auto patterns = unpack_patterns(input, positions, track_data, track_table);
    if (!patterns) return vek::unexpected(std::move(patterns).error());
    out.patterns = std::move(*patterns);
    // Each sample's words from its start, cut where the input ends.
    for (const auto& s : out.samples) {
        // Example: sample_data 1000, start 200 and length 50 words give bytes 1200 to 1300, cut
        // where the input ends.
        const std::uint64_t from = sample_data + s.start;
        const std::uint64_t to = std::min<std::uint64_t>(from + 2 * std::uint64_t{s.length}, len);
        out.sample_data.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(from),
                                     input.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return out;
}

// This counts the bytes actually copied, which is fewer than 2 × length for a sample cut off by
// the input's end.
std::size_t ModP41::sample_bytes() const {
    std::size_t total = 0;
    for (const auto& d : sample_data)
        total += d.size();
    return total;
}

std::size_t ModP41::depacked_len() const {
    // Example: 3 positions and 5000 sample bytes give 1084 + 3 × 1024 + 5000 = 9156.
    return protracker_header_size + sizeof(ProTrackerPattern) * patterns.size() + sample_bytes();
}

std::vector<std::uint8_t> ModP41::to_protracker() const {
    // The header: title and sample names stay 0.
    std::array<std::uint8_t, protracker_header_size> header{};
    const auto put16 = [&header](std::size_t at, std::uint16_t v) {
        header[at] = static_cast<std::uint8_t>(v >> 8);
        header[at + 1] = static_cast<std::uint8_t>(v);
    };
    for (std::size_t i = 0; i < max_samples; ++i) {
        // Sample record i starts at 20 + 30i. The 22-byte name is skipped, so `at` is the length
        // word, followed by finetune, volume, loop start and repeat length.
        const std::size_t at = 20 + 30 * i + 22;
        if (i >= samples.size()) {
            put16(at + 6, 1); // an empty sample repeats one word
            continue;
        }
        const P41Sample& s = samples[i];
        put16(at, s.length);
        // Divides out the packed factor: -148 becomes -2, stored as 0xFE.
        header[at + 2] = static_cast<std::uint8_t>(s.finetune / 74);
        header[at + 3] = s.volume;
        // The loop start is counted in words from the sample's start: start 0x100 and loop 0x180
        // give 0x40.
        put16(at + 4, static_cast<std::uint16_t>((s.loop_start - s.start) / 2));
        put16(at + 6, s.repeat_length);
    }
    header[950] = positions;
    header[951] = 127;
    // Position i plays pattern i, since one pattern was unpacked per position.
    for (std::size_t i = 0; i < positions; ++i)
        header[952 + i] = static_cast<std::uint8_t>(i);
    const std::array<std::uint8_t, 4> mark = {'M', '.', 'K', '.'};
    std::copy(mark.begin(), mark.end(), header.begin() + 1080);

    // The buffer is sized exactly for the three copies below.
    std::vector<std::uint8_t> out(depacked_len());
    auto at = std::copy(header.begin(), header.end(), out.begin());
    for (const auto& p : patterns)
        at = std::copy(p.begin(), p.end(), at);
    for (const auto& d : sample_data)
        at = std::copy(d.begin(), d.end(), at);
    return out;
}

} // namespace vek_music
