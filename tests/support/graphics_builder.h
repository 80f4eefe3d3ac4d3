// Builds graphics archives ("graphics.dat") and image payloads from the format
// descriptions, for tests, fuzz seeds and benchmarks. Nothing here uses the
// code under test.
//
// An archive is a header in its own byte order (header word with the top bit
// set and the version below it, the payload count N, payload 0's 32-bit size,
// then N − 1 16-bit sizes) and the payloads back to back. Payload 0 is the
// ENT1 directory, big-endian in every archive: magic 80 01, the entry count,
// the type-header count, (letter, width) pairs, then 8-byte entries cls1 to
// cls6 and a 16-bit value, which is a payload index or, for entry types 11
// and 12, a value of its own.
//
// The image encoders write each of the codings the archive uses; they take
// one pixel value per byte, row by row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "support/dungeon_builder.h"

namespace vek_fixtures::graphics {

using Bytes = std::vector<std::uint8_t>;
using vek_fixtures::Order;
using vek_fixtures::put16;

// One directory entry as stored.
struct Entry {
    std::uint8_t cls1 = 0;
    std::uint8_t cls2 = 0;
    std::uint8_t cls3 = 0;
    std::uint8_t cls4 = 0;
    std::uint8_t cls5 = 0;
    std::uint8_t cls6 = 0;
    std::uint16_t data = 0;
};

using TypeHeaders = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
// T1 I1 D1 S1 F1 G1 P2.
TypeHeaders standard_type_headers();

// The ENT1 directory bytes.
Bytes directory(const std::vector<Entry>& entries, const TypeHeaders& type_headers = standard_type_headers());

// A header and the payloads as given (payload 0 first), sizes from their lengths.
Bytes assemble(Order order, std::uint16_t version, const std::vector<Bytes>& payloads);

class ArchiveBuilder {
public:
    ArchiveBuilder(Order order = Order::Little, std::uint16_t version = 5)
        : order_(order), version_(version) {}

    // Appends a payload without a directory entry; its payload index.
    std::uint16_t add_payload(Bytes payload);
    // Appends an entry with the given data value, naming nothing new.
    void add_entry(const Entry& entry);
    // Appends a payload and an entry naming it; the payload index.
    std::uint16_t add(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4,
                      Bytes payload, std::uint8_t cls5 = 0);
    // An entry of type 11 or 12 carrying `value`.
    void add_inline(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4,
                    std::uint16_t value);

    // The inline entry (0, 0, 11, 0).
    void feature_flags(std::uint16_t flags) { add_inline(0, 0, 11, 0, flags); }
    // An image entry (cls1, cls2, 1, cls4); its payload index.
    std::uint16_t image(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4, Bytes payload) {
        return add(cls1, cls2, 1, cls4, std::move(payload));
    }
    // A palette entry (cls1, cls2, 9, cls4).
    std::uint16_t palette(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4, Bytes payload) {
        return add(cls1, cls2, 9, cls4, std::move(payload));
    }
    // The underlay table (0, 0, 8, 0): (image payload, underlay payload)
    // records in the given order, in the archive's byte order.
    std::uint16_t underlay_table(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& records);

    // The payload index the next added payload gets.
    std::uint16_t next_index() const { return static_cast<std::uint16_t>(payloads_.size() + 1); }
    Order order() const { return order_; }

    // Overrides for malformed archives.
    TypeHeaders type_headers = standard_type_headers();

    Bytes build() const;

private:
    Order order_;
    std::uint16_t version_;
    std::vector<Entry> entries_;
    std::vector<Bytes> payloads_;
};

// Palettes: 16 entries [i, red, green, blue] with colour i = palette_colour(i, seed);
// the 1024-byte form the same for 256 entries; six stripes of 16 entries.
std::array<std::uint8_t, 3> palette_colour(std::size_t i, std::uint8_t seed);
Bytes palette16(std::uint8_t seed);
Bytes palette256(std::uint8_t seed);
Bytes stripes384(std::uint8_t seed);

// The 4-byte image header: bits 0-9 the size, bits 10-15 the signed marks.
Bytes image_header(std::uint16_t width, std::uint16_t height, std::int8_t x_mark, std::int8_t y_mark,
                   Order order);

// Format 5, y_mark -32, marker 8 or 4 (with the colour map after the pixels).
Bytes raw8(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels, Order order,
           std::int8_t x_mark = 0);
Bytes raw4(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels,
           const std::array<std::uint8_t, 16>& colour_map, Order order, std::int8_t x_mark = 0);

// Format 5, y_mark 31: the 8-bit LZ77 code in mode 2 (s = 4) or 3 (s = 5),
// literals and back-references found greedily.
Bytes lz77_stream(std::span<const std::uint8_t> pixels, unsigned split);
Bytes lz77(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels, std::uint8_t mode,
           std::array<std::uint8_t, 2> header_8bit, Order order, std::int8_t x_mark = 0);

// Format 5, the 4-bit nibble code with the six most frequent colours as
// header colours; runs of one colour, copies from the row above and (over an
// underlay) copies from the underlay. With a colour map, it is appended.
struct NibbleOptions {
    std::int8_t x_mark = 0;
    std::int8_t y_mark = 0;
    std::optional<std::array<std::uint8_t, 16>> colour_map;
    // Encode as an overlay over these pixels (same size): five header colours.
    const std::vector<std::uint8_t>* underlay = nullptr;
    // Use copies from the row above.
    bool copy_above = true;
};
Bytes nibble4(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels, Order order,
              const NibbleOptions& options = {});

// Format 4, y_mark -32: rows of ⌈width / 2⌉ bytes rounded up to 16, low nibble first.
Bytes fm_towns_raw(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels,
                   Order order);
// Format 4, the run-length code: fills, literals, skips and copies from the row above.
Bytes fm_towns_rle(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels,
                   Order order, std::int8_t x_mark = 0);

// Packs nibbles two per byte, the first in the high half; an odd count leaves
// the last low half 0.
Bytes pack_nibbles(std::span<const std::uint8_t> nibbles);

// An archive of `images` images of every coding its version has (format 5:
// raw 8-bit and 4-bit, LZ77 in both modes, the 4-bit code, overlays over raw
// bases; format 4: raw rows, the run-length code, overlays), sizes up to
// max_width × max_height, with the palettes and the underlay table they need.
// A format-5 archive is of the PC family with colour maps; a format-4 one has
// a 16-colour palette per item.
struct SampleArchive {
    Bytes bytes;
    // The (cls1, cls2, cls4) of each image, in the order they were added.
    std::vector<std::array<std::uint8_t, 3>> images;
};
SampleArchive sample_archive(Order order, std::uint16_t version, std::size_t images, std::uint16_t max_width,
                             std::uint16_t max_height, std::uint32_t seed);

// Pixels for tests: a picture of the given size with runs, repeated rows and
// noise, values below `levels`.
std::vector<std::uint8_t> sample_pixels(std::uint16_t width, std::uint16_t height, unsigned levels,
                                        std::uint32_t seed);

// The smaller entry kinds.
//
// Texts (entry type 5) are stored scrambled: byte i of the stored form is the
// complement of (plain byte + i) mod 256, so that complementing a stored byte
// and subtracting i gives the plain byte back. scramble() does exactly that
// to the bytes given; dt_text() scrambles the text followed by its 0 byte.
Bytes scramble(std::span<const std::uint8_t> plain);
Bytes dt_text(std::string_view text);

// Sound effects (entry type 2): with header, the rate in the archive's byte
// order, 08 01 00 00, then the samples; the console form, two bytes that are
// not read, then the samples.
Bytes sound(std::uint16_t sample_rate, std::span<const std::uint8_t> samples, Order order);
Bytes console_sound(std::span<const std::uint8_t> samples);

// The 768-byte font of 128 glyphs of 5 × 6 pixels (`pixels`: 30 bytes per
// glyph, row by row, each 0 or 1): six planes of 128 bytes, byte g of plane r
// being row r of glyph g with its leftmost pixel in bit 4.
Bytes font_planes(std::span<const std::uint8_t> pixels);

// A champion's 52-byte statistics record: 26 words in the archive's byte order.
Bytes champion_stats(const std::array<std::uint16_t, 26>& words, Order order);

} // namespace vek_fixtures::graphics
