// What the two nibble codes share: the stream of nibbles and the output grid
// with its cursor and run placement.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "graphics/image/image.h"

namespace vek_graphics::image::decoders {

// Nibble k of a byte view: the high nibble of byte k / 2 when k is even, its
// low nibble when k is odd.
class NibbleReader {
public:
    NibbleReader(std::span<const std::uint8_t> bytes, std::size_t first) : bytes_(bytes), at_(first) {}

    // True while the stream holds n more nibbles.
    bool has(std::size_t n = 1) const { return at_ <= bytes_.size() * 2 && n <= bytes_.size() * 2 - at_; }
    // The next nibble, or nothing once the stream has ended.
    std::optional<std::uint8_t> next() {
        if (!has()) return std::nullopt;
        const std::uint8_t byte = bytes_[at_ / 2];
        const auto nibble = static_cast<std::uint8_t>(at_ % 2 == 0 ? byte >> 4 : byte & 0x0F);
        ++at_;
        return nibble;
    }
    // The next `count` nibbles as one number, the first most significant, or
    // nothing (reading none) when the stream holds fewer.
    std::optional<std::uint32_t> number(std::size_t count) {
        if (!has(count)) return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < count; ++i)
            v = v << 4 | *next();
        return v;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
};

// The grid's geometry: `width` visible pixels and `padding` (0 or 1) per row,
// `end` pixels in all.
struct GridShape {
    std::size_t width = 0;
    std::size_t padding = 0;
    std::size_t end = 0;

    std::size_t stride() const { return width + padding; }
};

// Places a run of n pixels at the cursor (p, r), calling treat(position,
// count) for each stretch: the rest of the current row, then over the
// padding into the next rows, and pixels past the grid's end dropped. Every
// stretch lies inside [0, end); positions only grow.
template <class Treat>
void place_run(const GridShape& g, std::size_t& p, std::size_t& r, std::size_t n, Treat&& treat) {
    // Without a visible or padding column nothing can be placed, and the
    // cursor could not move.
    if (g.stride() == 0) return;
    while (n >= r && p <= g.end && r <= g.end - p) {
        treat(p, r);
        p += r + g.padding;
        n -= r;
        r = g.width;
    }
    if (n > 0) {
        const std::size_t k = p >= g.end ? 0 : std::min(n, g.end - p);
        treat(p, k);
        p += k;
        r = r > n ? r - n : 0;
    }
}

// spill_pixels over a grid that holds at least `end` pixels.
void copy_from_row_above(std::uint8_t* grid, const GridShape& g, std::size_t& p, std::size_t& r,
                         std::size_t n);

// The output grid with its cursor, starting at (0, width), all pixels 0.
class RunGrid {
public:
    RunGrid(std::uint16_t width, std::uint16_t height);

    // True once the cursor has reached the grid's end.
    bool full() const { return p_ >= shape_.end; }

    void fill(std::size_t n, std::uint8_t colour);
    // Leaves n pixels 0.
    void skip(std::size_t n);
    void copy_above(std::size_t n);
    // Each pixel takes the underlay's pixel at its row and column; no stretch
    // copies past its row's last visible column, and pixels the underlay does
    // not hold stay 0.
    void copy_underlay(std::size_t n, const Image& underlay);

    // The pixels without the padding column.
    Bytes take_pixels() &&;

private:
    GridShape shape_;
    std::size_t height_;
    Bytes grid_;
    std::size_t p_ = 0;
    std::size_t r_;
};

} // namespace vek_graphics::image::decoders
