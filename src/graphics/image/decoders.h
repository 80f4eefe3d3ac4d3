// The image payload decoders. Every image payload opens with a 4-byte header,
// two 16-bit words in the archive's byte order: bits 0-9 are the width and the
// height, bits 10-15 the signed 6-bit marks x_mark and y_mark, which select
// the coding:
//
//   format 5, y_mark -32               raw 4-bit or 8-bit pixels
//   format 5, y_mark 31, PC family     8-bit LZ77
//   format 5, any other                the 4-bit nibble code
//   format 4, y_mark -32               raw 4-bit rows
//   format 4, any other                the format-4 nibble run-length code
//   an overlay                         the 4-bit nibble code over an underlay
//
// The decoders are pure functions of the payload and the archive's flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/image/image.h"

namespace vek_graphics::image::decoders {

struct ImageHeader {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int8_t x_mark = 0;
    std::int8_t y_mark = 0;

    // Reads the first 4 bytes, which must be there.
    static ImageHeader read(std::span<const std::uint8_t> payload, bool big_endian);
    std::size_t pixel_count() const { return std::size_t{width} * height; }
    // An image of this size and these marks, with the given pixels and
    // neither colour map nor 8-bit header.
    Image image(Bytes pixels) const;
};

// Format 5: raw payloads, LZ77 (y_mark 31 with the PC-family flag) or the 4-bit code.
ImageResult<Image> parse_format5(std::span<const std::uint8_t> payload, bool big_endian, bool pc_family,
                                 bool colour_map_flag);
// The 4-bit code over `underlay`, whose size the payload's header must repeat;
// the marks do not select a coding here.
ImageResult<Image> parse_format5_overlay(std::span<const std::uint8_t> payload, bool big_endian,
                                         bool colour_map_flag, const Image& underlay);
// The 4-bit nibble code of a whole payload (header included). With the
// colour-map flag the last 16 bytes are the colour map. `underlay` may be null.
ImageResult<Image> decode_4bit_body(std::span<const std::uint8_t> payload, std::uint16_t width,
                                    std::uint16_t height, std::int8_t x_mark, std::int8_t y_mark,
                                    bool colour_map_flag, const Image* underlay);
// The 8-bit LZ77 stream, which must decode to exactly `expected` bytes; the
// split s (4 or 5) divides a back-reference's first byte into distance and length.
ImageResult<Bytes> decode_lz77(std::span<const std::uint8_t> stream, std::size_t expected, unsigned split);
// Format 4: raw rows or the run-length code.
ImageResult<Image> parse_format4(std::span<const std::uint8_t> payload, bool big_endian);

// The output grid of the nibble codes holds `width` + padding pixels per row
// (the stride, width rounded up to even); the cursor is the position p and
// the row remainder r, the pixels left in the current row before its padding.

// Copies n pixels from the row above at the cursor. In the first row the
// cursor only advances, without writing and without stepping over the
// padding; elsewhere each pixel takes the value one stride before it, in
// increasing position, so a run longer than a row repeats what it wrote.
void spill_pixels(std::span<std::uint8_t> grid, std::size_t& p, std::size_t& r, std::size_t padding,
                  std::size_t width, std::size_t end, std::size_t n);
// The grid without its padding column: the first `width` pixels of each row.
Bytes strip_row_padding(Bytes grid, std::size_t width, std::size_t stride, std::size_t height);

} // namespace vek_graphics::image::decoders
