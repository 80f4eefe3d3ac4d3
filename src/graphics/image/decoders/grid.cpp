#include "graphics/image/decoders/grid.h"

#include <cstring>

#include "graphics/image/decoders.h"
#include "support/internal_failure.h"

namespace vek_graphics::image::decoders {

void copy_from_row_above(std::uint8_t* grid, const GridShape& g, std::size_t& p, std::size_t& r,
                         std::size_t n) {
    const std::size_t stride = g.stride();
    if (p < stride) {
        // The first row has no row above: the cursor moves on and nothing is
        // written, without stepping over the padding.
        p += p >= g.end ? 0 : std::min(n, g.end - p);
        r = r > n ? r - n : 0;
        return;
    }
    place_run(g, p, r, n, [&](std::size_t at, std::size_t count) {
        // Pixel by pixel in increasing position: a stretch longer than a row
        // copies pixels it wrote itself, so it goes one stride at a time.
        while (count > 0) {
            const std::size_t chunk = std::min(count, stride);
            std::memcpy(grid + at, grid + at - stride, chunk);
            at += chunk;
            count -= chunk;
        }
    });
}

void spill_pixels(std::span<std::uint8_t> grid, std::size_t& p, std::size_t& r, std::size_t padding,
                  std::size_t width, std::size_t end, std::size_t n) {
    vek::ensure(end <= grid.size(), "grid end past the grid");
    copy_from_row_above(grid.data(), GridShape{width, padding, end}, p, r, n);
}

Bytes strip_row_padding(Bytes grid, std::size_t width, std::size_t stride, std::size_t height) {
    if (stride == width) return grid;
    vek::ensure(width <= stride && grid.size() / stride >= height, "grid smaller than its rows");
    // In place: each row moves down to where the rows before it end.
    for (std::size_t row = 1; row < height; ++row)
        std::memmove(grid.data() + row * width, grid.data() + row * stride, width);
    grid.resize(width * height);
    return grid;
}

RunGrid::RunGrid(std::uint16_t width, std::uint16_t height) : height_(height), r_(width) {
    shape_.width = width;
    shape_.padding = width % 2;
    shape_.end = shape_.stride() * height;
    grid_.assign(shape_.end, 0);
}

void RunGrid::fill(std::size_t n, std::uint8_t colour) {
    place_run(shape_, p_, r_, n, [&](std::size_t at, std::size_t count) {
        if (count != 0) std::memset(grid_.data() + at, colour, count);
    });
}

void RunGrid::skip(std::size_t n) {
    place_run(shape_, p_, r_, n, [](std::size_t, std::size_t) {});
}

void RunGrid::copy_above(std::size_t n) { copy_from_row_above(grid_.data(), shape_, p_, r_, n); }

void RunGrid::copy_underlay(std::size_t n, const Image& underlay) {
    const std::size_t stride = shape_.stride();
    const std::size_t width = shape_.width;
    place_run(shape_, p_, r_, n, [&](std::size_t at, std::size_t count) {
        if (count == 0) return;
        const std::size_t row = at / stride;
        const std::size_t column = at % stride;
        if (column >= width) return;
        const std::size_t from = row * width + column;
        if (from >= underlay.pixels.size()) return;
        const std::size_t k = std::min({count, width - column, underlay.pixels.size() - from});
        std::memcpy(grid_.data() + at, underlay.pixels.data() + from, k);
    });
}

Bytes RunGrid::take_pixels() && {
    return strip_row_padding(std::move(grid_), shape_.width, shape_.stride(), height_);
}

} // namespace vek_graphics::image::decoders
