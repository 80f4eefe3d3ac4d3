// Images as output: RGB through either palette form, the PNG palette, both
// PNG files read back with libspng, and cut-outs.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "png_check.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::Image;
using vek_graphics::image::OutputError;
using Bytes = std::vector<std::uint8_t>;

// The full message each output method gives for a palette of the wrong size.
const std::string palette_text = "palette must be 16 (console-family) or 256 (PC-family) entries";

// An image with only size and pixels set; the colour map, 8-bit header and marks keep their
// defaults.
Image image_of(std::uint16_t w, std::uint16_t h, Bytes pixels) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels = std::move(pixels);
    return image;
}

// The RGB triples of the given palette colours.
Bytes colours(std::initializer_list<std::size_t> indices, std::uint8_t seed) {
    // Concatenates the RGB of each listed palette colour, so tests can write expected output as
    // palette indices.
    Bytes out;
    for (const std::size_t i : indices) {
        const auto c = fx::palette_colour(i, seed);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

TEST(Image, RgbThroughEitherPalette) {
    Image image = image_of(4, 1, {0x00, 0x0F, 0x10, 0xFF});
    // With 16 entries only the low nibble counts: 0x10 shows colour 0 and 0xFF shows colour 15.
    EXPECT_EQ(*image.to_rgb_buffer(fx::palette16(1)), colours({0, 15, 0, 15}, 1));
    // With 256 entries the whole byte is the index.
    EXPECT_EQ(*image.to_rgb_buffer(fx::palette256(2)), colours({0, 15, 16, 255}, 2));
    std::array<std::uint8_t, 16> map{};
    map[0] = 7;
    map[15] = 200;
    // With a map and 256 entries the low nibble goes through the map. 0x00 and 0x10 give map[0] =
    // 7; 0x0F and 0xFF give map[15] = 200.
    image.colour_map = map;
    EXPECT_EQ(*image.to_rgb_buffer(fx::palette256(2)), colours({7, 200, 7, 200}, 2));
    // The colour map plays no part with 16 entries.
    EXPECT_EQ(*image.to_rgb_buffer(fx::palette16(1)), colours({0, 15, 0, 15}, 1));

    // A 256-entry palette whose entries all set colour 0: the last one wins,
    // and every other colour is black.
    Bytes all_zero = fx::palette256(3);
    // Each palette entry is four bytes, and the first byte names the colour it sets. Zeroing every
    // first byte points all 256 entries at colour 0.
    for (std::size_t i = 0; i < 256; ++i)
        all_zero[4 * i] = 0;
    const Image probe = image_of(3, 1, {0, 1, 255});
    // Colour 0 shows the seed-3 RGB of entry 255, the last one written. Pixels 1 and 255 are the
    // six zero bytes that resize adds.
    Bytes expected = colours({255}, 3);
    expected.resize(9, 0);
    EXPECT_EQ(*probe.to_rgb_buffer(all_zero), expected);
}

TEST(Image, PaletteSizes) {
    const Image image = image_of(2, 1, {1, 2});
    // Palettes of 64 or 1024 bytes, plus 0 or 3 trailing 0xEE bytes, are accepted.
    for (const std::size_t extra : std::initializer_list<std::size_t>{0, 3}) {
        Bytes p16 = fx::palette16(0);
        p16.resize(64 + extra, 0xEE);
        Bytes p256 = fx::palette256(0);
        p256.resize(1024 + extra, 0xEE);
        EXPECT_TRUE(image.to_rgb_buffer(p16));
        EXPECT_TRUE(image.to_rgb_buffer(p256));
        EXPECT_TRUE(image.build_indexed_palette(p16));
        EXPECT_TRUE(image.to_indexed_png(p256, false, 0));
    }
    // 60 and 1020 are one four-byte entry short of 16 and 256 entries, and 68 and 1028 are one
    // entry over. 0 and 384 match neither form.
    for (const std::size_t size : std::initializer_list<std::size_t>{0, 60, 68, 384, 1020, 1028}) {
        const Bytes palette(size, 1);
        const std::vector<std::string> messages = {image.to_rgb_buffer(palette).error().message(),
                                                   image.to_png(palette).error().message(),
                                                   image.build_indexed_palette(palette).error().message(),
                                                   image.to_indexed_png(palette, true, 1).error().message()};
        for (const auto& m : messages)
            EXPECT_EQ(m, palette_text) << size;
        // The kind lets a caller tell a palette refusal from an encoder refusal.
        EXPECT_EQ(image.to_png(palette).error().kind(), OutputError::Kind::Palette);
    }
}

TEST(Image, RgbPngReadsBack) {
    const auto pixels = fx::sample_pixels(33, 7, 256, 5);
    const Image image = image_of(33, 7, pixels);
    auto png = image.to_png(fx::palette256(4));
    ASSERT_TRUE(png) << png.error().message();
    const auto decoded = vek_tests::decode_png(*png);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, 33u);
    EXPECT_EQ(decoded.height, 7u);
    EXPECT_EQ(decoded.bit_depth, 8);
    EXPECT_EQ(decoded.colour_type, 2);
    EXPECT_EQ(decoded.interlace, 0);
    EXPECT_EQ(decoded.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // The PNG's pixels must be exactly the RGB buffer made with the same palette.
    EXPECT_EQ(decoded.pixels, *image.to_rgb_buffer(fx::palette256(4)));
}

TEST(Image, EncoderRefusalsAreValues) {
    // Width 0: an empty RGB buffer, and the encoder refuses the image.
    const Image empty = image_of(0, 5, {});
    EXPECT_TRUE(empty.to_rgb_buffer(fx::palette16(0))->empty());
    // Zero width, zero height, and a 2 by 2 image with three pixels each come back as an Encoder
    // error value from both PNG forms.
    for (const Image& bad : {empty, image_of(4, 0, {}), image_of(2, 2, {1, 2, 3})}) {
        auto rgb = bad.to_png(fx::palette16(0));
        ASSERT_FALSE(rgb);
        EXPECT_EQ(rgb.error().kind(), OutputError::Kind::Encoder);
        EXPECT_NE(rgb.error().message(), "");
        auto indexed = bad.to_indexed_png(fx::palette16(0), false, 0);
        ASSERT_FALSE(indexed);
        EXPECT_EQ(indexed.error().kind(), OutputError::Kind::Encoder);
    }
}

TEST(Image, IndexedPaletteForms) {
    Image image = image_of(2, 1, {0, 1});
    // A 16-entry palette gives 48 bytes: the RGB of colours 0 to 15 in order.
    EXPECT_EQ(*image.build_indexed_palette(fx::palette16(6)),
              colours({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 6));
    const Bytes all = *image.build_indexed_palette(fx::palette256(6));
    // Without a map, a 256-entry palette gives all 768 bytes, with colour 200 starting at byte
    // 600.
    EXPECT_EQ(all.size(), 768u);
    EXPECT_EQ(Bytes(all.begin() + 3 * 200, all.begin() + 3 * 201), colours({200}, 6));
    // With a map, the 256-entry palette is cut to the 16 mapped colours; output entry 6, for
    // example, is master colour 255.
    image.colour_map =
        std::array<std::uint8_t, 16>{5, 4, 3, 2, 1, 0, 255, 254, 253, 252, 251, 250, 9, 8, 7, 6};
    EXPECT_EQ(*image.build_indexed_palette(fx::palette256(6)),
              colours({5, 4, 3, 2, 1, 0, 255, 254, 253, 252, 251, 250, 9, 8, 7, 6}, 6));
}

TEST(Image, IndexedPngReadsBack) {
    // An 8-bit image written with 16 colours keeps its indices beyond the palette.
    const Image image = image_of(5, 2, {0, 15, 16, 200, 255, 3, 3, 3, 3, 1});
    struct Case {
        bool transparent;
        std::uint8_t index;
        Bytes alpha;
    };
    // The expected tRNS: 16 opaque bytes except entry 15, which is fully clear.
    Bytes last_clear(16, 255);
    last_clear[15] = 0;
    // Without transparency there is no tRNS chunk. Transparency at index 16, past the 16-entry
    // palette, also writes none. At index 15 the tRNS holds one byte per palette entry.
    const Case cases[] = {{false, 3, {}}, {true, 16, {}}, {true, 15, last_clear}};
    for (const auto& c : cases) {
        auto png = image.to_indexed_png(fx::palette16(2), c.transparent, c.index);
        ASSERT_TRUE(png) << png.error().message();
        const auto decoded = vek_tests::decode_png(*png);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.colour_type, 3);
        EXPECT_EQ(decoded.bit_depth, 8);
        EXPECT_EQ(decoded.width, 5u);
        EXPECT_EQ(decoded.height, 2u);
        const std::vector<std::string> chunks =
            c.alpha.empty() ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                            : std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
        EXPECT_EQ(decoded.chunks, chunks);
        // PLTE must equal build_indexed_palette, and the pixels must be the raw indices, including
        // 16, 200 and 255, which a 16-entry PLTE does not cover.
        EXPECT_EQ(decoded.palette, *image.build_indexed_palette(fx::palette16(2)));
        EXPECT_EQ(decoded.alpha, c.alpha);
        EXPECT_EQ(decoded.pixels, image.pixels);
    }
    // 256 colours: an alpha byte per colour.
    auto png = image.to_indexed_png(fx::palette256(2), true, 200);
    const auto decoded = vek_tests::decode_png(*png);
    ASSERT_EQ(decoded.alpha.size(), 256u);
    EXPECT_EQ(decoded.alpha[200], 0);
    EXPECT_EQ(decoded.alpha[199], 255);
}

TEST(Image, SubImage) {
    Image image = image_of(4, 3, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
    image.colour_map = std::array<std::uint8_t, 16>{9};
    image.header_8bit = std::array<std::uint8_t, 2>{1, 2};
    image.x_mark = -3;
    image.y_mark = 31;
    // A cut-out of the whole image equals the image, every field included.
    EXPECT_EQ(image.sub_image(0, 0, 4, 3), image);
    // Columns 1 and 2 of rows 1 and 2 of the 4 by 3 image give 11, 12, 21 and 22.
    auto middle = image.sub_image(1, 1, 2, 2);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->pixels, (Bytes{11, 12, 21, 22}));
    EXPECT_EQ(middle->width, 2);
    EXPECT_EQ(middle->height, 2);
    EXPECT_EQ(middle->colour_map, image.colour_map);
    EXPECT_EQ(middle->header_8bit, image.header_8bit);
    EXPECT_EQ(middle->x_mark, -3);
    EXPECT_EQ(middle->y_mark, 31);
    EXPECT_EQ(image.sub_image(3, 2, 1, 1)->pixels, (Bytes{23}));
    // 1 + 4 = 5 passes the width of 4; on the next line, 1 + 3 = 4 passes the height of 3.
    EXPECT_FALSE(image.sub_image(1, 0, 4, 1));
    EXPECT_FALSE(image.sub_image(0, 1, 1, 3));
    // A zero width or height is refused rather than giving an empty image.
    EXPECT_FALSE(image.sub_image(0, 0, 0, 1));
    EXPECT_FALSE(image.sub_image(0, 0, 1, 0));
    // 65535 + 2 would wrap to 1 in 16-bit arithmetic and seem to fit, but the cut-out must still
    // be refused.
    EXPECT_FALSE(image.sub_image(65535, 0, 2, 1));
    EXPECT_FALSE(image.sub_image(0, 65535, 1, 2));
}

} // namespace
