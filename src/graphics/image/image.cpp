/*
 * Turns decoded pixel values into colours. read_palette reads a palette of 4-byte entries (an
 * index byte, then three colour bytes) into 16 or 256 colours. colour_of_value combines those
 * colours with the image's optional colour map into a 256-entry lookup, which to_rgb_buffer uses
 * per pixel. build_indexed_palette goes through the same read_palette step to emit a flat RGB
 * table. sub_image crops a rectangle and keeps the image's metadata.
 */
#include "graphics/image/image.h"

#include <cstring>

#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_graphics::image {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr std::size_t entry_size = 4;
constexpr std::size_t small_palette = 16;
constexpr std::size_t large_palette = 256;

// The colours a palette defines: 16, or 256 with black where no entry sets one.
struct Colours {
    std::array<Rgb, large_palette> rgb{};
    std::size_t count = 0;
};

OutputResult<Colours> read_palette(std::span<const std::uint8_t> palette) {
    Colours out;
    // The entry count rounds down, so trailing bytes are ignored: 66 bytes give 16 entries.
    out.count = palette.size() / entry_size;
    // With 16 entries the index byte is skipped, and entry i fills colour i in order.
    if (out.count == small_palette) {
        for (std::size_t i = 0; i < small_palette; ++i)
            std::memcpy(out.rgb[i].data(), &palette[i * entry_size + 1], 3);
    } else if (out.count == large_palette) {
        // A later entry with the same index wins.
        for (std::size_t i = 0; i < large_palette; ++i)
            std::memcpy(out.rgb[palette[i * entry_size]].data(), &palette[i * entry_size + 1], 3);
    } else {
        return vek::unexpected(OutputError::palette());
    }
    return out;
}

// The colour of every pixel value 0 to 255 under the palette and the image's colour map.
std::array<Rgb, 256> colour_of_value(const Colours& colours, const Image& image) {
    std::array<Rgb, 256> out{};
    for (std::size_t v = 0; v < out.size(); ++v) {
        // With 16 colours only the low nibble counts. With 256 colours and a colour map, the low
        // nibble goes through the map, so value 0x2A with map[10] = 200 gives colour 200. With 256
        // colours and no map, the value is used as it stands.
        std::size_t colour = v;
        if (colours.count == small_palette) {
            colour = v & 0x0F;
        } else if (image.colour_map) {
            colour = (*image.colour_map)[v & 0x0F];
        }
        out[v] = colours.rgb[colour];
    }
    return out;
}

} // namespace

OutputResult<Bytes> Image::to_rgb_buffer(std::span<const std::uint8_t> palette) const {
    auto colours = read_palette(palette);
    if (!colours) return vek::unexpected(std::move(colours).error());
    const auto lookup = colour_of_value(*colours, *this);
    // The output holds three bytes per pixel, in pixel order, and the multiplication is checked.
    Bytes out(vek::mul_or_fail(pixels.size(), std::size_t{3}));
    std::uint8_t* dst = out.data();
    for (const std::uint8_t v : pixels) {
        const Rgb& c = lookup[v];
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        dst += 3;
    }
    return out;
}

OutputResult<Bytes> Image::build_indexed_palette(std::span<const std::uint8_t> palette) const {
    auto colours = read_palette(palette);
    if (!colours) return vek::unexpected(std::move(colours).error());
    Bytes out;
    // The table is 48 bytes for a 16-colour palette, 48 bytes through the colour map, or 768 bytes
    // for a full 256-colour palette.
    if (colours->count == small_palette) {
        for (std::size_t i = 0; i < small_palette; ++i)
            out.insert(out.end(), colours->rgb[i].begin(), colours->rgb[i].end());
    } else if (colour_map) {
        for (const std::uint8_t index : *colour_map)
            out.insert(out.end(), colours->rgb[index].begin(), colours->rgb[index].end());
    } else {
        for (const Rgb& c : colours->rgb)
            out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

std::optional<Image> Image::sub_image(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                      std::uint16_t h) const {
    // The sums are taken in unsigned, so x + w cannot wrap in 16 bits; x = 10, w = 6 on a 16-wide
    // image gives right = 16, which is accepted.
    const unsigned right = unsigned{x} + w;
    const unsigned bottom = unsigned{y} + h;
    if (w == 0 || h == 0 || right > 0xFFFF || right > width || bottom > 0xFFFF || bottom > height)
        return std::nullopt;
    // Rows are then read at row × width + x, so every pixel inside width × height must be present.
    vek::ensure(pixels.size() >= std::size_t{width} * height, "image holds fewer pixels than its size");
    Image out;
    out.pixels.reserve(std::size_t{w} * h);
    for (std::size_t row = y; row < bottom; ++row) {
        const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(row * width + x);
        out.pixels.insert(out.pixels.end(), start, start + w);
    }
    out.width = w;
    out.height = h;
    // The crop keeps the colour map, the 8-bit header bytes and the marks, so it converts to the
    // same colours as the whole image.
    out.colour_map = colour_map;
    out.header_8bit = header_8bit;
    out.x_mark = x_mark;
    out.y_mark = y_mark;
    return out;
}

} // namespace vek_graphics::image
