/*
 * Produces graphics archives and the payloads that go in them. ArchiveBuilder collects payloads
 * and directory entries, and build() puts the directory ahead of them as payload 0, so the index
 * add_payload returns is the payload's place in the finished archive. assemble writes the version
 * word, the count and one size per payload ahead of the bytes. The image encoders each start with
 * image_header and use pack_nibbles for their nibble streams. sample_archive chooses among the
 * encoders per image with a seeded generator.
 */
#include "support/graphics_builder.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vek_fixtures::graphics {

namespace {

// The high half goes first for big-endian and the low half first for little-endian, so all four
// bytes come out in the given order.
void put32(Bytes& out, std::uint32_t value, Order order) {
    const auto high = static_cast<std::uint16_t>(value >> 16);
    const auto low = static_cast<std::uint16_t>(value & 0xFFFF);
    put16(out, order == Order::Big ? high : low, order);
    put16(out, order == Order::Big ? low : high, order);
}

void append(Bytes& out, std::span<const std::uint8_t> more) {
    out.insert(out.end(), more.begin(), more.end());
}

// The nibbles of a number, most significant first.
void put_nibbles(std::vector<std::uint8_t>& nibbles, std::uint32_t value, unsigned count) {
    // 0x12A with a count of 4 gives 0, 1, 2, 10; nibbles above the count are dropped.
    for (unsigned i = count; i-- > 0;)
        nibbles.push_back(static_cast<std::uint8_t>(value >> (4 * i) & 0x0F));
}

// How many pixels from i on equal the pixel `back` places before each, at most `limit`.
std::size_t repeat_length(std::span<const std::uint8_t> pixels, std::size_t i, std::size_t back,
                          std::size_t limit) {
    // Callers pass back ≤ i. Once n reaches back, the comparison reads pixels inside the current
    // run, so a distance of 1 repeats one pixel up to the limit.
    std::size_t n = 0;
    while (i + n < pixels.size() && n < limit && pixels[i + n] == pixels[i + n - back])
        ++n;
    return n;
}

std::size_t same_colour_length(std::span<const std::uint8_t> pixels, std::size_t i, std::size_t limit) {
    // Starts at 1 because pixel i matches itself, so the result is at least 1 even for a limit of
    // 0; i must lie inside pixels.
    std::size_t n = 1;
    while (i + n < pixels.size() && n < limit && pixels[i + n] == pixels[i])
        ++n;
    return n;
}

} // namespace

TypeHeaders standard_type_headers() {
    return {{'T', 1}, {'I', 1}, {'D', 1}, {'S', 1}, {'F', 1}, {'G', 1}, {'P', 2}};
}

// The directory is big-endian whatever order the archive uses: two fixed bytes, the entry count,
// the type-header count, the letter/width pairs, then eight bytes per entry (six class bytes and a
// 16-bit data word).
Bytes directory(const std::vector<Entry>& entries, const TypeHeaders& type_headers) {
    Bytes out = {0x80, 0x01};
    put16(out, static_cast<std::uint16_t>(entries.size()), Order::Big);
    put16(out, static_cast<std::uint16_t>(type_headers.size()), Order::Big);
    for (const auto& [letter, width] : type_headers) {
        out.push_back(letter);
        out.push_back(width);
    }
    for (const Entry& e : entries) {
        out.insert(out.end(), {e.cls1, e.cls2, e.cls3, e.cls4, e.cls5, e.cls6});
        put16(out, e.data, Order::Big);
    }
    return out;
}

// 0x8000 carries the version in its low bits. Payload 0's size is 32-bit and every other size is
// 16-bit, so two payloads of 10 and 300 bytes get a 10-byte header.
Bytes assemble(Order order, std::uint16_t version, const std::vector<Bytes>& payloads) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(0x8000 | version), order);
    put16(out, static_cast<std::uint16_t>(payloads.size()), order);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        if (i == 0) {
            put32(out, static_cast<std::uint32_t>(payloads[0].size()), order);
        } else {
            if (payloads[i].size() > 0xFFFF)
                throw std::length_error("an archive payload holds at most 65535 bytes");
            put16(out, static_cast<std::uint16_t>(payloads[i].size()), order);
        }
    }
    for (const Bytes& p : payloads)
        append(out, p);
    return out;
}

std::uint16_t ArchiveBuilder::add_payload(Bytes payload) {
    // Only payload 0, the directory, has a 32-bit size.
    if (payload.size() > 0xFFFF) throw std::length_error("an archive payload holds at most 65535 bytes");
    payloads_.push_back(std::move(payload));
    // The index counts the directory as payload 0, so the first added payload is 1.
    return static_cast<std::uint16_t>(payloads_.size());
}

void ArchiveBuilder::add_entry(const Entry& entry) { entries_.push_back(entry); }

// The entry's data word is the payload's index, and cls6 is zero.
std::uint16_t ArchiveBuilder::add(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4,
                                  Bytes payload, std::uint8_t cls5) {
    const std::uint16_t index = add_payload(std::move(payload));
    entries_.push_back({cls1, cls2, cls3, cls4, cls5, 0, index});
    return index;
}

// value goes straight into the data word with no payload behind it; cls5 and cls6 are zero.
void ArchiveBuilder::add_inline(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4,
                                std::uint16_t value) {
    entries_.push_back({cls1, cls2, cls3, cls4, 0, 0, value});
}

// Each pair becomes two 16-bit words in the archive's order, and all pairs together form one
// payload under the class bytes 0, 0, 8, 0; sample_archive passes an image's payload index and its
// underlay's payload index.
std::uint16_t
ArchiveBuilder::underlay_table(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& records) {
    Bytes table;
    for (const auto& [image, underlay] : records) {
        put16(table, image, order_);
        put16(table, underlay, order_);
    }
    return add(0, 0, 8, 0, std::move(table));
}

Bytes ArchiveBuilder::build() const {
    std::vector<Bytes> all;
    all.push_back(directory(entries_, type_headers));
    all.insert(all.end(), payloads_.begin(), payloads_.end());
    return assemble(order_, version_, all);
}

std::array<std::uint8_t, 3> palette_colour(std::size_t i, std::uint8_t seed) {
    // Odd factors: the 256 colours of one seed are all different.
    return {static_cast<std::uint8_t>(i * 37 + seed * 11u),
            static_cast<std::uint8_t>(i * 91 + seed * 7u + 50),
            static_cast<std::uint8_t>(i * 13 + seed * 3u + 101)};
}

namespace {
// Four bytes per colour: its index, then the three components; 16 colours make 64 bytes and 256
// make 1024.
Bytes palette_of(std::size_t count, std::uint8_t seed) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = palette_colour(i, seed);
        out.insert(out.end(), {static_cast<std::uint8_t>(i), c[0], c[1], c[2]});
    }
    return out;
}
} // namespace

Bytes palette16(std::uint8_t seed) { return palette_of(16, seed); }
Bytes palette256(std::uint8_t seed) { return palette_of(256, seed); }
// Six 16-colour palettes with seeds seed to seed + 5, so 6 × 64 = 384 bytes.
Bytes stripes384(std::uint8_t seed) {
    Bytes out;
    for (std::uint8_t s = 0; s < 6; ++s)
        append(out, palette16(static_cast<std::uint8_t>(seed + s)));
    return out;
}

// Each word holds the mark's low six bits above the size's low ten bits. x_mark −32 keeps 0x20, so
// with width 100 the word is 0x8000 | 0x64 = 0x8064.
Bytes image_header(std::uint16_t width, std::uint16_t height, std::int8_t x_mark, std::int8_t y_mark,
                   Order order) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>((static_cast<unsigned>(x_mark) & 0x3F) << 10 | (width & 0x3FF)),
          order);
    put16(out, static_cast<std::uint16_t>((static_cast<unsigned>(y_mark) & 0x3F) << 10 | (height & 0x3FF)),
          order);
    return out;
}

Bytes raw8(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels, Order order,
           std::int8_t x_mark) {
    // The word 8 and four fixed bytes follow the header, then one byte per pixel.
    Bytes out = image_header(width, height, x_mark, -32, order);
    put16(out, 8, order);
    out.insert(out.end(), {0xA1, 0xA2, 0xA3, 0xA4});
    append(out, pixels);
    return out;
}

Bytes raw4(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels,
           const std::array<std::uint8_t, 16>& colour_map, Order order, std::int8_t x_mark) {
    Bytes out = image_header(width, height, x_mark, -32, order);
    put16(out, 4, order);
    out.insert(out.end(), {0xB1, 0xB2, 0xB3, 0xB4});
    // Two pixels per byte with the first in the high nibble, followed by the 16-byte colour map.
    append(out, pack_nibbles(pixels));
    append(out, colour_map);
    return out;
}

// Emits groups of up to eight items, each group led by a flag byte whose bit k, from bit 0, is set
// for a literal pixel and clear for a two-byte match. split is the number of length bits: split 4
// allows distances up to 4095 and lengths 3 to 18, split 5 distances up to 2047 and lengths 3 to
// 34.
Bytes lz77_stream(std::span<const std::uint8_t> pixels, unsigned split) {
    const std::size_t max_distance = (std::size_t{1} << (16 - split)) - 1;
    const std::size_t max_length = (std::size_t{1} << split) + 2;
    constexpr std::size_t hash_size = 1 << 14;
    constexpr int chain_limit = 24;
    // head keeps the newest position for each hash of three pixels, and previous links each
    // position to the older one with the same hash, so a chain runs from newest to oldest.
    std::vector<std::ptrdiff_t> head(hash_size, -1);
    std::vector<std::ptrdiff_t> previous(pixels.size(), -1);
    auto hash_at = [&](std::size_t i) {
        return (pixels[i] * 2654435761u ^ pixels[i + 1] * 40503u ^ pixels[i + 2]) & (hash_size - 1);
    };
    auto remember = [&](std::size_t i) {
        if (i + 3 > pixels.size()) return;
        const auto h = hash_at(i);
        previous[i] = head[h];
        head[h] = static_cast<std::ptrdiff_t>(i);
    };

    Bytes out;
    std::size_t i = 0;
    while (i < pixels.size()) {
        const std::size_t flag_at = out.size();
        out.push_back(0);
        std::uint8_t flags = 0;
        for (unsigned bit = 0; bit < 8 && i < pixels.size(); ++bit) {
            std::size_t best_length = 0;
            std::size_t best_distance = 0;
            if (i + 3 <= pixels.size()) {
                int steps = 0;
                // At most 24 candidates are tried. Chains run toward older positions, so the first
                // candidate out of range ends the search.
                for (auto j = head[hash_at(i)]; j >= 0 && steps < chain_limit;
                     j = previous[static_cast<std::size_t>(j)], ++steps) {
                    const std::size_t distance = i - static_cast<std::size_t>(j);
                    if (distance > max_distance) break;
                    // Overlapping matches repeat the last bytes, as the decoder copies.
                    const std::size_t length = repeat_length(pixels, i, distance, max_length);
                    if (length > best_length) {
                        best_length = length;
                        best_distance = distance;
                    }
                }
            }
            if (best_length >= 3) {
                // The low 8 − split bits of the distance sit above length − 3 in the first byte,
                // and the rest go in the second: split 4, distance 300 (0x12C) and length 5 give
                // 0xC2, then 0x12.
                out.push_back(static_cast<std::uint8_t>((best_distance << split & 0xFF) | (best_length - 3)));
                out.push_back(static_cast<std::uint8_t>(best_distance >> (8 - split)));
                // Every covered position is hashed, so later matches can start inside this one.
                for (std::size_t k = 0; k < best_length; ++k)
                    remember(i + k);
                i += best_length;
            } else {
                flags = static_cast<std::uint8_t>(flags | 1u << bit);
                out.push_back(pixels[i]);
                remember(i);
                ++i;
            }
        }
        // The flag byte was reserved before its group and is filled once the group's items are
        // known.
        out[flag_at] = flags;
    }
    return out;
}

// Mode 2 selects split 4 and any other mode split 5. The header's y mark is 31, followed by the
// two given bytes, the mode and a fixed byte.
Bytes lz77(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels, std::uint8_t mode,
           std::array<std::uint8_t, 2> header_8bit, Order order, std::int8_t x_mark) {
    Bytes out = image_header(width, height, x_mark, 31, order);
    out.insert(out.end(), {header_8bit[0], header_8bit[1], mode, 0xC7});
    append(out, lz77_stream(pixels, mode == 2 ? 4 : 5));
    return out;
}

namespace {

// The count nibbles of a long command: k < 15 for 2 to 16, then a byte for
// 17 to 271, then 255 and the count as 16 bits.
void put_long_count(std::vector<std::uint8_t>& nibbles, std::size_t n) {
    if (n <= 16) {
        nibbles.push_back(static_cast<std::uint8_t>(n - 2));
    } else if (n <= 271) {
        nibbles.push_back(15);
        put_nibbles(nibbles, static_cast<std::uint32_t>(n - 17), 2);
    } else {
        // n = 300 gives 15, then 255 as 15, 15, then 0, 1, 2, 12; callers pass n ≥ 2.
        nibbles.push_back(15);
        put_nibbles(nibbles, 255, 2);
        put_nibbles(nibbles, static_cast<std::uint32_t>(n), 4);
    }
}

// The most frequent pixel values, most frequent first.
std::vector<std::uint8_t> frequent_values(std::span<const std::uint8_t> pixels, std::size_t count) {
    // Only the low nibble of each value is counted, and ties keep the smaller value first because
    // the sort is stable over 0 to 15.
    std::array<std::size_t, 16> seen{};
    for (const std::uint8_t v : pixels)
        ++seen[v & 0x0F];
    std::vector<std::uint8_t> order(16);
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return seen[a] > seen[b]; });
    order.resize(count);
    return order;
}

} // namespace

// The stream opens with the run colours: six, or five when an underlay is given, because selector
// 5 then marks an underlay run. Each command is a selector, plus 8 when a count follows. 0 to 5
// pick a listed colour, 6 copies the row above, and 7 carries a literal colour in the next nibble.
Bytes nibble4(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels, Order order,
              const NibbleOptions& options) {
    constexpr std::size_t max_count = 65535;
    const bool overlay = options.underlay != nullptr;
    const std::vector<std::uint8_t> colours = frequent_values(pixels, overlay ? 5 : 6);
    std::vector<std::uint8_t> nibbles(colours.begin(), colours.end());

    std::size_t i = 0;
    while (i < pixels.size()) {
        std::size_t under = 0;
        if (overlay) {
            const auto& base = *options.underlay;
            // The underlay must be at least as long as pixels; the run counts pixels equal to it.
            while (i + under < pixels.size() && under < max_count && pixels[i + under] == base[i + under])
                ++under;
        }
        const std::size_t above =
            options.copy_above && i >= width ? repeat_length(pixels, i, width, max_count) : 0;
        const std::size_t same = same_colour_length(pixels, i, max_count);
        std::uint8_t selector = 0;
        std::size_t n = same;
        std::optional<std::uint8_t> colour;
        // An underlay run wins ties with both other runs, while a copy from above must be strictly
        // longer than the same-colour run. Five pixels of the second listed colour give 9 (1 + 8),
        // then the count nibble 3.
        if (under > 0 && under >= same && under >= above) {
            selector = 5;
            n = under;
        } else if (above > same) {
            selector = 6;
            n = above;
        } else {
            const auto at = std::find(colours.begin(), colours.end(), pixels[i]);
            if (at != colours.end()) {
                selector = static_cast<std::uint8_t>(at - colours.begin());
            } else {
                selector = 7;
                colour = pixels[i];
            }
        }
        nibbles.push_back(static_cast<std::uint8_t>(selector | (n > 1 ? 8 : 0)));
        // A literal colour comes before the count, and pack_nibbles keeps only its low four bits.
        if (colour) nibbles.push_back(*colour);
        if (n > 1) put_long_count(nibbles, n);
        i += n;
    }
    Bytes out = image_header(width, height, options.x_mark, options.y_mark, order);
    append(out, pack_nibbles(nibbles));
    if (options.colour_map) append(out, *options.colour_map);
    return out;
}

Bytes fm_towns_raw(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels,
                   Order order) {
    // A row takes ceil(width / 2) bytes rounded up to a multiple of 16, with 0xEE in the rest:
    // width 33 needs 17 bytes and takes 32.
    const std::size_t row_bytes = ((width + 1u) / 2 + 15) / 16 * 16;
    Bytes out = image_header(width, height, 0, -32, order);
    out.insert(out.end(), {0xD1, 0xD2, 0xD3, 0xD4});
    for (std::size_t row = 0; row < height; ++row) {
        Bytes line(row_bytes, 0xEE);
        for (std::size_t x = 0; x < width; x += 2) {
            const std::uint8_t low = pixels[row * width + x];
            const std::uint8_t high = x + 1 < width ? pixels[row * width + x + 1] : 0;
            // The first pixel of a pair is the low nibble; with an odd width the last high nibble
            // is zero.
            line[x / 2] = static_cast<std::uint8_t>(high << 4 | low);
        }
        append(out, line);
    }
    return out;
}

// Every command is an opcode nibble and a colour nibble, some followed by a count v of two nibbles
// when v ≤ 255, or four otherwise. Cases are tried in order: eleven zeros as one fixed command, a
// copy of four or more from the row above that beats the same-colour run, a run of three or more,
// else literals.
Bytes fm_towns_rle(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> pixels,
                   Order order, std::int8_t x_mark) {
    constexpr std::size_t max_run = 65536;
    std::vector<std::uint8_t> nibbles;
    auto command = [&](unsigned opcode, std::uint8_t colour) {
        nibbles.push_back(static_cast<std::uint8_t>(opcode));
        nibbles.push_back(colour);
    };
    auto above_at = [&](std::size_t i) { return i >= width ? repeat_length(pixels, i, width, max_run) : 0; };

    std::size_t i = 0;
    while (i < pixels.size()) {
        const std::size_t above = above_at(i);
        const std::size_t same = same_colour_length(pixels, i, max_run);
        // Each command covers exactly 11 pixels; a longer zero run is handled on later passes.
        if (pixels[i] == 0 && same >= 11) {
            command(10, 0x5);
            i += 11;
        } else if (above >= 4 && above > same) {
            // The copy, then the pixel after it as the colour.
            const std::size_t v = above - 1;
            const std::uint8_t next = i + above < pixels.size() ? pixels[i + above] : 0;
            // The colour nibble holds the pixel after the copy, which is consumed too. At the
            // image's end it is 0, and i steps one past the end, which ends the loop.
            command(v <= 255 ? 11 : 15, next);
            put_nibbles(nibbles, static_cast<std::uint32_t>(v), v <= 255 ? 2 : 4);
            i += above + 1;
        } else if (same >= 3) {
            const std::size_t v = same - 1;
            // Runs of 3 to 8 put v (2 to 7) in the opcode itself; longer runs use opcode 8 or 12
            // and write v as a count.
            if (same <= 8) {
                command(static_cast<unsigned>(v), pixels[i]);
            } else {
                command(v <= 255 ? 8 : 12, pixels[i]);
                put_nibbles(nibbles, static_cast<std::uint32_t>(v), v <= 255 ? 2 : 4);
            }
            i += same;
        } else {
            // Literals up to the next run or copy: t of them are v = t − 1; an
            // even v puts the first one in the colour nibble.
            std::size_t t = 1;
            // Stops before any position that starts a run of three or a copy of four. t = 3 gives
            // v = 2, so the first literal goes in the colour nibble, then the count 0, 2, then the
            // other two. t = 2 gives v = 1, so the colour nibble is 9 and both literals follow the
            // count.
            while (i + t < pixels.size() && t < max_run && same_colour_length(pixels, i + t, 3) < 3 &&
                   above_at(i + t) < 4)
                ++t;
            const std::size_t v = t - 1;
            const bool first_as_colour = v % 2 == 0;
            command(v <= 255 ? 9 : 13, first_as_colour ? pixels[i] : 0x9);
            put_nibbles(nibbles, static_cast<std::uint32_t>(v), v <= 255 ? 2 : 4);
            for (std::size_t k = first_as_colour ? 1 : 0; k < t; ++k)
                nibbles.push_back(pixels[i + k]);
            i += t;
        }
    }
    Bytes out = image_header(width, height, x_mark, 0, order);
    append(out, pack_nibbles(nibbles));
    return out;
}

// Even positions fill high nibbles and odd ones low nibbles, each masked to four bits: {1, 2, 3}
// packs to 0x12, 0x30.
Bytes pack_nibbles(std::span<const std::uint8_t> nibbles) {
    Bytes out((nibbles.size() + 1) / 2, 0);
    for (std::size_t k = 0; k < nibbles.size(); ++k)
        out[k / 2] = static_cast<std::uint8_t>(out[k / 2] |
                                               (k % 2 == 0 ? (nibbles[k] & 0x0F) << 4 : nibbles[k] & 0x0F));
    return out;
}

// Version 5 cycles six codings over k: raw8, raw4, lz77 modes 2 and 3, nibble4, then an overlay.
// Other versions cycle three: fm_towns_raw, fm_towns_rle, then an overlay. Only version 5's
// codings 0, 2 and 3 draw 256-level pixels; the rest use 16.
SampleArchive sample_archive(Order order, std::uint16_t version, std::size_t images, std::uint16_t max_width,
                             std::uint16_t max_height, std::uint32_t seed) {
    const std::array<std::uint8_t, 16> map = {0,   17,  34,  51,  68,  85,  102, 119,
                                              136, 153, 170, 187, 204, 221, 238, 255};
    constexpr std::size_t max_payload = 0xFFFF;
    ArchiveBuilder b(order, version);
    SampleArchive out;
    if (version == 5) {
        b.feature_flags(0x41);
        b.palette(23, 0, 0, palette256(static_cast<std::uint8_t>(seed)));
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> underlays;
    std::uint32_t x = seed * 747796405u + 2891336453u;
    auto next = [&](std::uint32_t bound) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % bound;
    };
    for (std::size_t k = 0; k < images; ++k) {
        // Mostly sprites, some larger pictures, a few of the largest size.
        const std::uint32_t kind = next(20);
        const std::uint32_t w_bound = kind == 0  ? max_width
                                      : kind < 6 ? std::min<std::uint32_t>(max_width, 160)
                                                 : 64;
        const std::uint32_t h_bound = kind == 0  ? max_height
                                      : kind < 6 ? std::min<std::uint32_t>(max_height, 120)
                                                 : 64;
        const auto w = static_cast<std::uint16_t>(std::min<std::uint32_t>(1 + next(w_bound), max_width));
        const auto h = static_cast<std::uint16_t>(std::min<std::uint32_t>(1 + next(h_bound), max_height));
        const auto coding = static_cast<unsigned>(k % (version == 5 ? 6 : 3));
        const bool eight_bit = version == 5 && coding <= 3 && coding != 1;
        const auto pixels = sample_pixels(w, h, eight_bit ? 256 : 16, static_cast<std::uint32_t>(seed + k));
        // k = 300 gives the key 9, 1, 44.
        const std::array<std::uint8_t, 3> key = {static_cast<std::uint8_t>(9 + k / 65536),
                                                 static_cast<std::uint8_t>(k / 256 % 256),
                                                 static_cast<std::uint8_t>(k % 256)};
        Bytes payload;
        std::optional<Bytes> base;
        NibbleOptions options;
        if (version == 5) options.colour_map = map;
        if (version == 5) {
            switch (coding) {
            case 0:
                payload = raw8(w, h, pixels, order);
                break;
            case 1:
                payload = raw4(w, h, pixels, map, order);
                break;
            case 2:
            case 3:
                payload = lz77(w, h, pixels, static_cast<std::uint8_t>(coding), {1, 2}, order);
                // An encoding that outgrows the 16-bit payload size falls back to the raw form.
                if (payload.size() > max_payload) payload = raw8(w, h, pixels, order);
                break;
            case 4:
                payload = nibble4(w, h, pixels, order, options);
                if (payload.size() > max_payload) payload = raw4(w, h, pixels, map, order);
                break;
            default:
                base = sample_pixels(w, h, 16, static_cast<std::uint32_t>(seed + k + 1));
                break;
            }
        } else if (coding == 0) {
            payload = fm_towns_raw(w, h, pixels, order);
        } else if (coding == 1) {
            payload = fm_towns_rle(w, h, pixels, order);
            if (payload.size() > max_payload) payload = fm_towns_raw(w, h, pixels, order);
        } else {
            base = sample_pixels(w, h, 16, static_cast<std::uint32_t>(seed + k + 1));
        }
        if (base) {
            // An overlay: the base with every third row of the picture drawn over it.
            Bytes top = *base;
            for (std::size_t row = 0; row < h; row += 3)
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * w), w,
                            top.begin() + static_cast<std::ptrdiff_t>(row * w));
            options.underlay = &*base;
            payload = nibble4(w, h, top, order, options);
        }
        // A payload still too large is dropped with no entry, no underlay and no key in images.
        if (payload.size() > max_payload) continue;
        const std::uint16_t index = b.image(key[0], key[1], key[2], std::move(payload));
        if (base) {
            const Bytes stored = version == 5 ? raw8(w, h, *base, order) : fm_towns_raw(w, h, *base, order);
            // The base is stored as its own payload and paired with the image's index for the
            // underlay table.
            underlays.emplace_back(index, b.add_payload(stored));
        }
        // For version 4, each image whose key ends in 0 (k a multiple of 256) also adds a
        // 16-colour palette keyed by the same first two bytes.
        if (version == 4 && key[2] == 0) b.palette(key[0], key[1], 254, palette16(key[1]));
        out.images.push_back(key);
    }
    // The table is added even when no image has an underlay, as an empty payload.
    b.underlay_table(underlays);
    out.bytes = b.build();
    return out;
}

// Each row picks one of four patterns: a copy of the row above (random values on row 0), bands
// (col / 7 + row) % levels, repeats of the left neighbour unless a draw is a multiple of 5, or
// random values. levels must be at least 1.
std::vector<std::uint8_t> sample_pixels(std::uint16_t width, std::uint16_t height, unsigned levels,
                                        std::uint32_t seed) {
    std::vector<std::uint8_t> out(std::size_t{width} * height);
    std::uint32_t x = seed * 2654435761u + 1;
    auto next = [&] {
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    for (std::size_t row = 0; row < height; ++row) {
        const unsigned kind = next() % 4;
        for (std::size_t col = 0; col < width; ++col) {
            std::uint8_t& px = out[row * width + col];
            if (kind == 0 && row > 0) {
                px = out[(row - 1) * width + col];
            } else if (kind == 1) {
                px = static_cast<std::uint8_t>((col / 7 + row) % levels);
            } else if (kind == 2 && col > 0 && next() % 5 != 0) {
                px = out[row * width + col - 1];
            } else {
                px = static_cast<std::uint8_t>(next() % levels);
            }
        }
    }
    return out;
}

// Byte i becomes the complement of plain[i] + i kept to 8 bits: 0x41 at position 2 gives ~0x43 =
// 0xBC.
Bytes scramble(std::span<const std::uint8_t> plain) {
    Bytes out;
    for (std::size_t i = 0; i < plain.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(~(plain[i] + i)));
    return out;
}

// The terminating zero is scrambled too, so "AB" becomes 0xBE, 0xBC, 0xFD.
Bytes dt_text(std::string_view text) {
    Bytes plain(text.begin(), text.end());
    plain.push_back(0);
    return scramble(plain);
}

// The rate is written in the given order; the four bytes after it are fixed.
Bytes sound(std::uint16_t sample_rate, std::span<const std::uint8_t> samples, Order order) {
    Bytes out;
    put16(out, sample_rate, order);
    out.insert(out.end(), {0x08, 0x01, 0x00, 0x00});
    append(out, samples);
    return out;
}

Bytes console_sound(std::span<const std::uint8_t> samples) {
    // Two bytes that no reader interprets.
    Bytes out(2 + samples.size());
    out[0] = 0xA5;
    out[1] = 0x5A;
    std::copy(samples.begin(), samples.end(), out.begin() + 2);
    return out;
}

// Six planes of 128 bytes, one per glyph row: row r of glyph g goes to byte 128 × r + g, with its
// five pixels in bits 4 down to 0 from left to right and only each pixel's low bit kept. Row 2 of
// glyph 3 lands at byte 259.
Bytes font_planes(std::span<const std::uint8_t> pixels) {
    if (pixels.size() != 128 * 30) throw std::invalid_argument("a font has 128 glyphs of 30 pixels");
    Bytes out(768, 0);
    for (std::size_t g = 0; g < 128; ++g) {
        for (std::size_t r = 0; r < 6; ++r) {
            std::uint8_t row = 0;
            for (std::size_t x = 0; x < 5; ++x)
                row = static_cast<std::uint8_t>(row | (pixels[30 * g + 5 * r + x] & 1) << (4 - x));
            out[128 * r + g] = row;
        }
    }
    return out;
}

// 26 words make 52 bytes, each word in the given order.
Bytes champion_stats(const std::array<std::uint16_t, 26>& words, Order order) {
    Bytes out;
    for (const std::uint16_t w : words)
        put16(out, w, order);
    return out;
}

} // namespace vek_fixtures::graphics
