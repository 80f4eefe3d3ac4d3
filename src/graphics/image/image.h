// Image: one decoded picture of the graphics archive, one byte per pixel, row
// by row, with the marks of its payload header. The decoders (decoders.h)
// make images; the operations here turn one into RGB bytes, a PNG file or a
// cut-out, and never change it.
//
// A palette is a run of 4-byte entries; 16 entries (64 to 67 bytes) give
// colour i from entry i as [unused, red, green, blue], 256 entries (1024 to
// 1027 bytes) set colour `index` from each entry [index, red, green, blue] in
// order. Any other entry count is refused with the palette message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/image/error.h"
#include "support/result.h"

namespace vek_graphics::image {

using Bytes = std::vector<std::uint8_t>;
template <class T> using ImageResult = vek::Result<T, ImageError>;
template <class T> using OutputResult = vek::Result<T, OutputError>;

struct Image {
    // Row by row, top row first; width × height of them.
    std::vector<std::uint8_t> pixels;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // For a 4-bit image: the palette index of each 4-bit pixel value, used
    // with a 256-entry palette.
    std::optional<std::array<std::uint8_t, 16>> colour_map;
    // Present exactly for an image of the 8-bit LZ77 coding: its payload's
    // bytes 4 and 5, in that order.
    std::optional<std::array<std::uint8_t, 2>> header_8bit;
    // The signed 6-bit marks of the payload header's two words.
    std::int8_t x_mark = 0;
    std::int8_t y_mark = 0;

    // Decodes a format-5 payload (raw, LZ77 or the 4-bit code); see decoders.h.
    static ImageResult<Image> parse(std::span<const std::uint8_t> payload, bool big_endian, bool pc_family,
                                    bool colour_map_flag);
    // Decodes a format-4 payload (raw rows or the run-length code).
    static ImageResult<Image> parse_fm_towns(std::span<const std::uint8_t> payload, bool big_endian);
    // Decodes a 4-bit overlay over `underlay`, which must have its size.
    static ImageResult<Image> parse_overlay(std::span<const std::uint8_t> payload, bool big_endian,
                                            bool colour_map_flag, const Image& underlay);

    // Red, green, blue per pixel. A 16-entry palette takes each pixel's low
    // nibble; a 256-entry one maps 4-bit pixels through the colour map when
    // there is one.
    OutputResult<Bytes> to_rgb_buffer(std::span<const std::uint8_t> palette) const;
    // An 8-bit RGB PNG file of the RGB bytes: signature, IHDR, IDAT, IEND.
    OutputResult<Bytes> to_png(std::span<const std::uint8_t> palette) const;
    // The PNG palette, 3 bytes per colour: 16 colours for a 16-entry palette
    // or a 4-bit image with a colour map, else 256.
    OutputResult<Bytes> build_indexed_palette(std::span<const std::uint8_t> palette) const;
    // An 8-bit indexed PNG file with that palette as PLTE and, when
    // `transparent` is set and `index` is a palette colour, a tRNS chunk that
    // makes that one colour transparent. Pixels are written unchanged, also
    // indices beyond the palette.
    OutputResult<Bytes> to_indexed_png(std::span<const std::uint8_t> palette, bool transparent,
                                       std::uint8_t index) const;
    // The w × h rectangle at (x, y), or nothing when it is empty or reaches
    // past the image.
    std::optional<Image> sub_image(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) const;

    bool operator==(const Image&) const = default;
};

} // namespace vek_graphics::image

namespace vek_graphics {
using image::Image;
} // namespace vek_graphics
