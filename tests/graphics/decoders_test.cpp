// The image payload decoders: each coding decodes what the fixture encoders
// write (both byte orders, odd and even widths), and the hand-made streams
// pin down the codings' corner cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/decoders.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
namespace dec = vek_graphics::image::decoders;
using vek_graphics::Image;
using vek_graphics::ImageError;
using Bytes = std::vector<std::uint8_t>;
using fx::Order;

// A payload: the header, then the given nibbles from nibble 8 on.
Bytes coded(std::uint16_t w, std::uint16_t h, std::int8_t y_mark, std::initializer_list<std::uint8_t> nibbles,
            Order order = Order::Little) {
    Bytes out = fx::image_header(w, h, 0, y_mark, order);
    const std::vector<std::uint8_t> n(nibbles);
    const Bytes packed = fx::pack_nibbles(n);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes decode5(const Bytes& payload, bool pc = false, bool map = false) {
    auto image = dec::parse_format5(payload, false, pc, map);
    EXPECT_TRUE(image) << image.error().message();
    return image ? image->pixels : Bytes{};
}

Bytes decode4(const Bytes& payload) {
    auto image = dec::parse_format4(payload, false);
    EXPECT_TRUE(image) << image.error().message();
    return image ? image->pixels : Bytes{};
}

struct Size {
    std::uint16_t w;
    std::uint16_t h;
};
const Size sizes[] = {{1, 1}, {3, 3}, {4, 2}, {17, 5}, {32, 40}, {33, 21}, {320, 200}};

TEST(Decoders, EveryCodingDecodesWhatItsEncoderWrites) {
    for (const Order order : {Order::Little, Order::Big}) {
        const bool be = order == Order::Big;
        for (const auto [w, h] : sizes) {
            const std::string what = std::to_string(w) + "x" + std::to_string(h) + (be ? " BE" : " LE");
            const auto px4 = fx::sample_pixels(w, h, 16, w * 7u + h);
            const auto px8 = fx::sample_pixels(w, h, 256, w * 3u + h);
            const std::array<std::uint8_t, 16> map = {9, 8, 7,   6,   5,   4,   3,   2,
                                                      1, 0, 200, 201, 202, 203, 204, 205};

            auto raw8 = dec::parse_format5(fx::raw8(w, h, px8, order, -5), be, false, false);
            ASSERT_TRUE(raw8) << what << raw8.error().message();
            EXPECT_EQ(raw8->pixels, px8) << what;
            EXPECT_EQ(raw8->x_mark, -5);
            EXPECT_EQ(raw8->y_mark, -32);
            EXPECT_FALSE(raw8->colour_map);
            EXPECT_FALSE(raw8->header_8bit);

            auto raw4 = dec::parse_format5(fx::raw4(w, h, px4, map, order, 7), be, true, true);
            ASSERT_TRUE(raw4) << what << raw4.error().message();
            EXPECT_EQ(raw4->pixels, px4) << what;
            EXPECT_EQ(raw4->colour_map, map);
            EXPECT_EQ(raw4->x_mark, 7);

            for (const std::uint8_t mode : {std::uint8_t{2}, std::uint8_t{3}}) {
                auto lz =
                    dec::parse_format5(fx::lz77(w, h, px8, mode, {0x12, 0x34}, order, 3), be, true, false);
                ASSERT_TRUE(lz) << what << lz.error().message();
                EXPECT_EQ(lz->pixels, px8) << what << " mode " << int{mode};
                EXPECT_EQ(lz->header_8bit, (std::array<std::uint8_t, 2>{0x12, 0x34}));
                EXPECT_EQ(lz->y_mark, 31);
                EXPECT_EQ(lz->x_mark, 3);
            }

            for (const bool with_map : {false, true}) {
                fx::NibbleOptions options;
                options.x_mark = -1;
                options.y_mark = 5;
                if (with_map) options.colour_map = map;
                auto n4 = dec::parse_format5(fx::nibble4(w, h, px4, order, options), be, false, with_map);
                ASSERT_TRUE(n4) << what << n4.error().message();
                EXPECT_EQ(n4->pixels, px4) << what << (with_map ? " with colour map" : "");
                EXPECT_EQ(n4->colour_map.has_value(), with_map);
                EXPECT_EQ(n4->x_mark, -1);
                EXPECT_EQ(n4->y_mark, 5);
            }

            auto rows = dec::parse_format4(fx::fm_towns_raw(w, h, px4, order), be);
            ASSERT_TRUE(rows) << what << rows.error().message();
            EXPECT_EQ(rows->pixels, px4) << what;
            EXPECT_EQ(rows->y_mark, -32);

            auto rle = dec::parse_format4(fx::fm_towns_rle(w, h, px4, order, std::int8_t{-31}), be);
            ASSERT_TRUE(rle) << what << rle.error().message();
            EXPECT_EQ(rle->pixels, px4) << what;
            EXPECT_EQ(rle->x_mark, -31);
        }
    }
}

TEST(Decoders, OverlaysDecodeOverTheirUnderlay) {
    for (const auto [w, h] : sizes) {
        Image base;
        base.width = w;
        base.height = h;
        base.pixels = fx::sample_pixels(w, h, 16, 99);
        // The overlay keeps most of the base and changes some stretches.
        auto top = base.pixels;
        for (std::size_t i = 0; i < top.size(); i += 5)
            top[i] = static_cast<std::uint8_t>((top[i] + i) % 16);
        fx::NibbleOptions options;
        options.underlay = &base.pixels;
        for (const Order order : {Order::Little, Order::Big}) {
            auto image = Image::parse_overlay(fx::nibble4(w, h, top, order, options), order == Order::Big,
                                              false, base);
            ASSERT_TRUE(image) << image.error().message();
            EXPECT_EQ(image->pixels, top) << w << "x" << h;
        }
    }
}

TEST(Decoders, RawPayloadLengthsAndNibbleOrder) {
    // 3 x 3 with marker 4: 26 + 5 bytes; the ninth pixel is the high nibble of byte 14.
    Bytes p = fx::image_header(3, 3, 0, -32, Order::Little);
    p.insert(p.end(), {4, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A});
    for (std::uint8_t i = 0; i < 16; ++i)
        p.push_back(static_cast<std::uint8_t>(100 + i));
    ASSERT_EQ(p.size(), 31u);
    auto image = dec::parse_format5(p, false, false, false);
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ((*image->colour_map)[0], 100);
    EXPECT_EQ((*image->colour_map)[15], 115);

    // Format-4 raw rows of width 17 take 16 bytes per row.
    EXPECT_EQ(fx::fm_towns_raw(17, 3, Bytes(51, 0), Order::Little).size(), 8u + 16 * 3);
    Bytes rows = fx::image_header(3, 1, 0, -32, Order::Big);
    rows.insert(rows.end(), {0, 0, 0, 0, 0x21, 0x43});
    rows.resize(8 + 16, 0xFF);
    EXPECT_EQ(dec::parse_format4(rows, true)->pixels, (Bytes{1, 2, 3}));

    // Width or height 0: no pixels from every coding that accepts its length.
    EXPECT_TRUE(decode5(fx::raw8(0, 5, {}, Order::Little)).empty());
    EXPECT_TRUE(decode5(fx::lz77(7, 0, {}, 2, {0, 0}, Order::Little), true).empty());
    EXPECT_TRUE(decode5(coded(0, 4, 0, {0, 0, 0, 0, 0, 0, 0x8, 0xE})).empty());
    EXPECT_TRUE(decode4(coded(5, 0, 0, {0x7, 0x1})).empty());
}

TEST(Decoders, Lz77Items) {
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t expected;
        unsigned split;
        Bytes pixels;        // when it decodes
        std::string message; // when it fails
    };
    const std::vector<Case> cases = {
        {"eight literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 8, 4, {1, 2, 3, 4, 5, 6, 7, 8}, ""},
        {"overlapping copy", {0x01, 'A', 0x12, 0x00}, 6, 4, Bytes(6, 'A'), ""},
        {"distance 2, s = 5", {0x03, 1, 2, 0x41, 0x00}, 6, 5, {1, 2, 1, 2, 1, 2}, ""},
        {"a back-reference cut short ends the stream", {0x01, 'A', 0x12}, 1, 4, {'A'}, ""},
        {"nothing to nothing", {}, 0, 4, {}, ""},
        {"first item a back-reference, s = 4",
         {0x00, 0x2F, 0x01},
         8,
         4,
         {},
         "LZ77 back-reference distance 18 exceeds output position 0"},
        {"first item a back-reference, s = 5",
         {0x00, 0x2F, 0x01},
         8,
         5,
         {},
         "LZ77 back-reference distance 9 exceeds output position 0"},
        {"distance past the start",
         {0x01, 'A', 0x20, 0x00},
         8,
         4,
         {},
         "LZ77 back-reference distance 2 exceeds output position 1"},
        {"distance 0",
         {0x01, 'A', 0x00, 0x00},
         8,
         4,
         {},
         "LZ77 back-reference distance 0 exceeds output position 1"},
        {"one literal too many",
         {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 9},
         8,
         4,
         {},
         "decoded 9 pixels but width \u00d7 height = 8"},
        {"seven literals",
         {0xFF, 1, 2, 3, 4, 5, 6, 7},
         8,
         4,
         {},
         "decoded 7 pixels but width \u00d7 height = 8"},
        // Past the expected length the output is only counted, and still checked.
        {"a long copy past the end",
         {0x01, 'A', 0x3F, 0x00},
         2,
         5,
         {},
         "decoded 35 pixels but width \u00d7 height = 2"},
        {"a bad distance after the end",
         {0x05, 'A', 0x3F, 0x00, 'B', 0xFF, 0x0F},
         2,
         5,
         {},
         "LZ77 back-reference distance 127 exceeds output position 36"},
    };
    for (const auto& c : cases) {
        auto got = dec::decode_lz77(c.stream, c.expected, c.split);
        if (c.message.empty()) {
            ASSERT_TRUE(got) << c.what << ": " << got.error().message();
            EXPECT_EQ(*got, c.pixels) << c.what;
        } else {
            ASSERT_FALSE(got) << c.what;
            EXPECT_EQ(got.error().message(), c.message) << c.what;
        }
    }
    // A y_mark of 31 is LZ77 only in the PC family; elsewhere the 4-bit code.
    const Bytes p = coded(2, 1, 31, {0, 0, 0, 0, 0, 0, 0x7, 0x9, 0x7, 0x4});
    auto four_bit = dec::parse_format5(p, false, false, false);
    ASSERT_TRUE(four_bit);
    EXPECT_EQ(four_bit->pixels, (Bytes{9, 4}));
    EXPECT_FALSE(four_bit->header_8bit);
    EXPECT_FALSE(dec::parse_format5(p, false, true, false));
}

TEST(Decoders, NibbleCodeCommands) {
    // Header colours c0..c5 = 1..6, then the commands.
    // The commands fill whole bytes: a padding nibble would be read as a command.
    auto run = [](std::uint16_t w, std::uint16_t h, std::initializer_list<std::uint8_t> commands) {
        std::vector<std::uint8_t> n = {1, 2, 3, 4, 5, 6};
        n.insert(n.end(), commands);
        Bytes p = fx::image_header(w, h, 0, 0, Order::Little);
        const Bytes packed = fx::pack_nibbles(n);
        p.insert(p.end(), packed.begin(), packed.end());
        return decode5(p);
    };
    // Width 3 (stride 4): a run of 5 fills row 0 and two pixels of row 1.
    EXPECT_EQ(run(3, 2, {0x8, 0x3}), (Bytes{1, 1, 1, 1, 1, 0}));
    // Long counts: 0xF, 0xFF, 0000 is a fill of nothing; 0xE is 16; 0xF, 0x00 is 17.
    EXPECT_EQ(run(2, 1, {0x8, 0xF, 0xF, 0xF, 0, 0, 0, 0, 0x1, 0x1}), (Bytes{2, 2}));
    EXPECT_EQ(run(18, 1, {0x8, 0xE, 0x1, 0x2}),
              (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3}));
    EXPECT_EQ(run(18, 1, {0x8, 0xF, 0x0, 0x0, 0x1}),
              (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(run(3, 1, {0x8, 0xF, 0xF, 0xF, 0x0, 0x0, 0x0, 0x2}), (Bytes{1, 1, 0}));
    // Selector 7 reads its colour before its count.
    EXPECT_EQ(run(4, 1, {0xF, 0x9, 0x1, 0x0}), (Bytes{9, 9, 9, 1}));
    EXPECT_EQ(run(2, 1, {0x7, 0xC}), (Bytes{12, 0}));
    // Selector 5 without an underlay is c5.
    EXPECT_EQ(run(2, 1, {0xD, 0x0}), (Bytes{6, 6}));
    // Copies from the row above: in the first row the pixels stay 0; below
    // it, a row is repeated.
    EXPECT_EQ(run(4, 1, {0x6, 0x1, 0x1, 0x6}), (Bytes{0, 2, 2, 0}));
    EXPECT_EQ(run(4, 2, {0x0, 0x1, 0x2, 0x3, 0xE, 0x2}), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
    // A copy longer than a row repeats what it wrote itself.
    EXPECT_EQ(run(2, 4, {0x0, 0x1, 0xE, 0x4}), (Bytes{1, 2, 1, 2, 1, 2, 1, 2}));
    // A first-row copy that ends on the first row's padding leaves the cursor
    // there, still in the first row: the next copy writes nothing either.
    EXPECT_EQ(run(3, 2, {0x0, 0xE, 0x0, 0x6}), (Bytes{1, 0, 0, 0, 0, 0}));
    // The stream ending inside a command or count leaves the rest 0.
    EXPECT_EQ(run(4, 1, {0x0, 0x8}), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(run(4, 1, {0x0, 0x7}), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(run(4, 1, {0x1, 0x8, 0xF, 0x1}), (Bytes{2, 0, 0, 0}));
    // Commands after the grid is full are not read.
    EXPECT_EQ(run(2, 1, {0x8, 0x0, 0x7}), (Bytes{1, 1}));
    // A header colour the stream does not hold stays 0, and the payload
    // holds no commands.
    EXPECT_EQ(decode5(coded(2, 1, 0, {7, 8})), (Bytes{0, 0}));

    // With the colour-map flag the last 16 bytes are the map, not commands.
    Bytes mapped = coded(2, 1, 0, {1, 2, 3, 4, 5, 6, 0x8, 0x0});
    for (std::uint8_t i = 0; i < 16; ++i)
        mapped.push_back(static_cast<std::uint8_t>(0x70 + i));
    auto image = dec::parse_format5(mapped, false, false, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (Bytes{1, 1}));
    EXPECT_EQ((*image->colour_map)[1], 0x71);
}

TEST(Decoders, OverlayHeaderAndSize) {
    Image base;
    base.width = 4;
    base.height = 1;
    base.pixels = {9, 9, 9, 9};
    // Five header colours; the commands start at nibble 13; selector 5 copies the underlay.
    const Bytes p = coded(4, 1, 0, {1, 2, 3, 4, 5, 0x4, 0x5, 0xD, 0x0});
    auto image = dec::parse_format5_overlay(p, false, false, base);
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->pixels, (Bytes{5, 9, 9, 9}));

    Image tall = base;
    tall.height = 5;
    tall.pixels.assign(20, 0);
    auto wrong = dec::parse_format5_overlay(coded(4, 4, 0, {}), false, false, tall);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "overlay dimensions (4, 4) don't match underlay (4, 5); overlays must "
                                       "composite over a same-size base");
    auto cut = dec::parse_format5_overlay(Bytes{1, 2, 3}, false, false, tall);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(), "image payload truncated: needed 4 bytes, got 3");

    // A first-row copy of 5 at width 3 leaves the cursor in row 1's last
    // column with no pixels left in its row; an underlay copy of 5 then
    // treats row 1's last column with the padding and row 2's first column
    // as one stretch, which copies only up to its row's last visible column,
    // then row 2's last column.
    Image square;
    square.width = 3;
    square.height = 3;
    square.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto shifted =
        dec::parse_format5_overlay(coded(3, 3, 0, {1, 2, 3, 4, 5, 0xE, 0x3, 0xD, 0x3}), false, false, square);
    ASSERT_TRUE(shifted) << shifted.error().message();
    EXPECT_EQ(shifted->pixels, (Bytes{0, 0, 0, 0, 0, 6, 0, 0, 9}));

    // An underlay that holds fewer pixels than its size is never read past.
    Image hollow = base;
    hollow.pixels = {7};
    auto partial =
        dec::decode_4bit_body(coded(4, 1, 0, {1, 2, 3, 4, 5, 0xD, 0x2}), 4, 1, 0, 0, false, &hollow);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->pixels, (Bytes{7, 0, 0, 0}));
}

TEST(Decoders, RunLengthCommands) {
    struct Case {
        const char* what;
        std::uint16_t w;
        std::uint16_t h;
        std::vector<std::uint8_t> nibbles;
        Bytes pixels;
    };
    const std::vector<Case> cases = {
        {"header only", 3, 2, {}, Bytes(6, 0)},
        {"fill crossing an odd row end", 3, 2, {0x4, 0x7}, {7, 7, 7, 7, 7, 0}},
        {"opcode 8",
         20,
         1,
         {0x8, 0x3, 0x1, 0x1, 0x0, 0x5},
         [] {
             Bytes b(20, 3);
             b[18] = 5;
             b[19] = 0;
             return b;
         }()},
        {"skip 11 whatever the colour", 13, 1, {0xA, 0xF, 0x0, 0x5}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}},
        {"opcode 9, v = 1: two literals, K unused", 3, 1, {0x9, 0xF, 0x0, 0x1, 0x3, 0x4}, {3, 4, 0}},
        {"opcode 9, v = 0: K alone", 3, 1, {0x9, 0x6, 0x0, 0x0, 0x1, 0x2}, {6, 2, 2}},
        {"opcode 9, v = 2: K, then two literals", 4, 1, {0x9, 0x6, 0x0, 0x2, 0x1, 0x2}, {6, 1, 2, 0}},
        {"opcode 12", 3, 1, {0xC, 0x8, 0x0, 0x0, 0x0, 0x1}, {8, 8, 0}},
        {"opcode 13", 3, 1, {0xD, 0x0, 0x0, 0x0, 0x0, 0x1, 0x8, 0x3}, {8, 3, 0}},
        {"opcode 11 below the first row", 2, 2, {0x1, 0x4, 0xB, 0x6, 0x0, 0x0}, {4, 4, 4, 6}},
        {"opcode 15", 2, 3, {0x0, 0x1, 0x0, 0x2, 0xF, 0x6, 0x0, 0x0, 0x0, 0x2}, {1, 2, 1, 2, 1, 6}},
        // In the first row a copy only moves the cursor, without stepping over
        // the padding: with width 3, a copy of 5 leaves the cursor at grid
        // position 5 with no pixels left in its row, so K lands in the next
        // row's third column.
        {"first-row copy as written", 3, 2, {0xB, 0x7, 0x0, 0x4}, {0, 0, 0, 0, 0, 7}},
        {"first-row copy within the row", 4, 2, {0xB, 0x7, 0x0, 0x1}, {0, 0, 7, 0, 0, 0, 0, 0}},
        // The stream ending inside a command: what the command placed stays,
        // and the first missing nibble ends decoding.
        {"cut inside odd literals", 8, 1, {0x9, 0x0, 0x0, 0x7, 0x1, 0x2, 0x3, 0x4}, {1, 2, 3, 4, 0, 0, 0, 0}},
        {"cut inside even literals", 8, 1, {0x9, 0x7, 0x0, 0x4, 0x1, 0x2}, {7, 1, 2, 0, 0, 0, 0, 0}},
        {"cut inside a 16-bit count", 4, 1, {0x1, 0x2, 0xC, 0x3, 0x1, 0x0}, {2, 2, 0, 0}},
        {"commands after the end are not read", 2, 1, {0x1, 0x2, 0xE, 0x0}, {2, 2}},
    };
    for (const auto& c : cases) {
        Bytes p = fx::image_header(c.w, c.h, 0, 0, Order::Big);
        const Bytes packed = fx::pack_nibbles(c.nibbles);
        p.insert(p.end(), packed.begin(), packed.end());
        auto image = dec::parse_format4(p, true);
        ASSERT_TRUE(image) << c.what << ": " << image.error().message();
        EXPECT_EQ(image->pixels, c.pixels) << c.what;
        EXPECT_FALSE(image->colour_map);
    }
    auto unknown = dec::parse_format4(coded(4, 1, 0, {0x1, 0x2, 0xE, 0x0}), false);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), ImageError::unknown_opcode(14));
}

TEST(Decoders, SpillAndStripAsFreeFunctions) {
    // Width 3, stride 4, two rows: copy 3 from row 0 into row 1.
    Bytes grid = {1, 2, 3, 0, 0, 0, 0, 0};
    std::size_t p = 4;
    std::size_t r = 3;
    dec::spill_pixels(grid, p, r, 1, 3, 8, 3);
    EXPECT_EQ(grid, (Bytes{1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(p, 8u);
    EXPECT_EQ(r, 3u);
    // In the first row nothing is written and the padding is not stepped over.
    p = 1;
    r = 2;
    dec::spill_pixels(grid, p, r, 1, 3, 8, 5);
    EXPECT_EQ(p, 6u);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(dec::strip_row_padding(grid, 3, 4, 2), (Bytes{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(dec::strip_row_padding(Bytes{1, 2}, 2, 2, 1), (Bytes{1, 2}));
}

} // namespace
