// The two graphics exports as a C caller meets them: archives made by the
// fixture builder in both byte orders with images of every coding, decoded
// through vek_graphics_decode_png; each PNG is read back and its header,
// chunks and pixels compared with the colours the palette gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "png_check.h"
#include "support/graphics_builder.h"
#include "vek.h"

namespace {

namespace fx = vek_fixtures::graphics;
using Bytes = std::vector<std::uint8_t>;
using fx::Order;
using ColourMap = std::array<std::uint8_t, 16>;

// Seeds for the fixture's 16- and 256-entry palettes. The builder and expected_rgb use the same
// seeds, so their colours agree.
constexpr std::uint8_t seed16 = 4;
constexpr std::uint8_t seed256 = 9;
// The 16 master-palette indices that a mapped 4-bit pixel goes through. The same table is written
// into archives and read by expected_rgb.
const ColourMap colour_map = {240, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255};

// The result of one export call: the copied bytes, or the error text.
struct Outcome {
    Bytes bytes;
    std::optional<std::string> error;
};

// Copies the error text or the data out before vek_buffer_free releases the buffer, so nothing
// kept afterwards points into it. A non-null error means the call failed, and data is then not
// read.
Outcome call(VekBuffer b) {
    Outcome o;
    if (b.error != nullptr) {
        o.error = b.error;
    } else {
        o.bytes.assign(b.data, b.data + b.len);
    }
    vek_buffer_free(b);
    return o;
}

Outcome decode_png(const Bytes& archive, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) {
    // The image is named by cls1, cls2 and cls4 only.
    return call(vek_graphics_decode_png(archive.data(), archive.size(), cls1, cls2, cls4));
}

// How an archive shows an image's pixels.
enum class Palette { Sixteen, Master, MasterWithColourMap };

// Gives the RGB the decoder should produce. Sixteen takes the low nibble into the 16-entry
// palette; Master takes the whole byte into the 256-entry one. MasterWithColourMap takes the low
// nibble through colour_map, so pixel 0x13 becomes colour_map[3] = 51 of the master palette.
Bytes expected_rgb(const Bytes& pixels, Palette palette) {
    Bytes out;
    for (const std::uint8_t v : pixels) {
        std::array<std::uint8_t, 3> c{};
        switch (palette) {
        case Palette::Sixteen:
            c = fx::palette_colour(v & 0x0F, seed16);
            break;
        case Palette::Master:
            c = fx::palette_colour(v, seed256);
            break;
        case Palette::MasterWithColourMap:
            c = fx::palette_colour(colour_map[v & 0x0F], seed256);
            break;
        }
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

struct Coding {
    const char* name;
    // The archive format version handed to the builder: 5 or 4 here.
    std::uint16_t version;
    Palette palette;
    // How many distinct values sample_pixels may draw: 256 for the 8-bit codings and 16 for the
    // 4-bit ones.
    unsigned levels;
    // The image payload for the pixels; `base` is set for an overlay, whose
    // underlay is then stored as raw pixels of the archive's version.
    std::function<Bytes(std::uint16_t, std::uint16_t, const Bytes&, Order, const Bytes* base)> payload;
    // Set for codings whose payload needs an underlay. The test then stores the underlay and
    // writes an underlay table.
    bool overlay = false;
};

const std::vector<Coding>& codings() {
    // Built on the first call and shared by every later one.
    static const std::vector<Coding> all = {
        {"raw 8-bit, 16 colours", 5, Palette::Sixteen, 256,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) { return fx::raw8(w, h, p, o); }},
        {"raw 8-bit, PC family", 5, Palette::Master, 256,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) { return fx::raw8(w, h, p, o); }},
        {"raw 4-bit, 16 colours", 5, Palette::Sixteen, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) {
             // The colour map is written into the payload here too. The archive has no flags and
             // expected_rgb uses the plain 16-colour look-up, so the decoded image must not go
             // through the map.
             return fx::raw4(w, h, p, colour_map, o);
         }},
        {"raw 4-bit through its colour map", 5, Palette::MasterWithColourMap, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) {
             return fx::raw4(w, h, p, colour_map, o);
         }},
        {"LZ77 mode 2", 5, Palette::Master, 256,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) {
             return fx::lz77(w, h, p, 2, {7, 8}, o);
         }},
        {"LZ77 mode 3", 5, Palette::Master, 256,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) {
             return fx::lz77(w, h, p, 3, {7, 8}, o);
         }},
        {"4-bit code", 5, Palette::Sixteen, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) { return fx::nibble4(w, h, p, o); }},
        {"4-bit code with colour map", 5, Palette::MasterWithColourMap, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) {
             fx::NibbleOptions options;
             options.colour_map = colour_map;
             return fx::nibble4(w, h, p, o, options);
         }},
        {"4-bit overlay", 5, Palette::Sixteen, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes* base) {
             fx::NibbleOptions options;
             options.underlay = base;
             return fx::nibble4(w, h, p, o, options);
         },
         true},
        {"4-bit overlay through its colour map", 5, Palette::MasterWithColourMap, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes* base) {
             fx::NibbleOptions options;
             options.underlay = base;
             options.colour_map = colour_map;
             return fx::nibble4(w, h, p, o, options);
         },
         true},
        {"format-4 raw rows", 4, Palette::Sixteen, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) { return fx::fm_towns_raw(w, h, p, o); }},
        {"format-4 run-length code", 4, Palette::Sixteen, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes*) { return fx::fm_towns_rle(w, h, p, o); }},
        {"4-bit overlay in a format-4 archive", 4, Palette::Sixteen, 16,
         [](auto w, auto h, const Bytes& p, Order o, const Bytes* base) {
             // The format-4 overlay uses the same nibble4 payload; only its stored underlay
             // differs, as chosen below.
             fx::NibbleOptions options;
             options.underlay = base;
             return fx::nibble4(w, h, p, o, options);
         },
         true},
    };
    return all;
}

struct Size {
    std::uint16_t w;
    std::uint16_t h;
};
// Sizes from one pixel through odd widths up to 320 by 200. Each archive stores them as cls4 0 to
// 3.
constexpr Size sizes[] = {{1, 1}, {17, 5}, {33, 21}, {320, 200}};

TEST(GraphicsExports, EveryCodingInEitherByteOrderDecodesToItsPixels) {
    for (const Order order : {Order::Little, Order::Big}) {
        for (const Coding& coding : codings()) {
            fx::ArchiveBuilder b(order, coding.version);
            // Master codings set feature flags 0x40 and colour-mapped ones 0x41; 16-colour codings
            // set none.
            if (coding.palette == Palette::Master) b.feature_flags(0x40);
            if (coding.palette == Palette::MasterWithColourMap) b.feature_flags(0x41);
            // Every archive gets both palettes: the 16-entry one at (7, 0, 254) and the 256-entry
            // one at (23, 0, 0). expected_rgb chooses by coding, so the decoder's choice must
            // follow the flags set above.
            b.palette(7, 0, 254, fx::palette16(seed16));
            b.palette(23, 0, 0, fx::palette256(seed256));
            std::vector<std::pair<std::uint16_t, std::uint16_t>> underlays;
            std::vector<Bytes> expected;
            for (std::uint8_t k = 0; k < std::size(sizes); ++k) {
                const auto [w, h] = sizes[k];
                // The seed changes with size and version, so each image and each format gets its
                // own pixels.
                Bytes pixels = fx::sample_pixels(w, h, coding.levels, 17u * k + coding.version);
                std::optional<Bytes> base;
                if (coding.overlay) {
                    base = fx::sample_pixels(w, h, 16, 5u * k + 1);
                    // Every fourth overlay pixel is made equal to the underlay's, so the image
                    // mixes pixels that agree with what lies beneath and pixels that do not. The
                    // expected colours still come from `pixels`.
                    for (std::size_t i = 0; i < pixels.size(); i += 4)
                        pixels[i] = (*base)[i];
                }
                const auto index =
                    b.image(7, 0, k, coding.payload(w, h, pixels, order, base ? &*base : nullptr));
                if (base) {
                    // The underlay is stored as plain pixels of the archive's own format:
                    // fm_towns_raw for version 4, raw8 otherwise.
                    const Bytes stored = coding.version == 4 ? fx::fm_towns_raw(w, h, *base, order)
                                                             : fx::raw8(w, h, *base, order);
                    // Each pair links the overlay's image index to the payload index of its
                    // underlay.
                    underlays.emplace_back(index, b.add_payload(stored));
                }
                expected.push_back(expected_rgb(pixels, coding.palette));
            }
            // The underlay table is written only when an overlay was added.
            if (!underlays.empty()) b.underlay_table(underlays);
            const Bytes archive = b.build();

            for (std::uint8_t k = 0; k < std::size(sizes); ++k) {
                // A label naming the coding, byte order and size, attached to every failure.
                const std::string what = std::string(coding.name) + (order == Order::Big ? " BE " : " LE ") +
                                         std::to_string(sizes[k].w) + "x" + std::to_string(sizes[k].h);
                const Outcome out = decode_png(archive, 7, 0, k);
                ASSERT_FALSE(out.error) << what << ": " << *out.error;
                // vek_tests::decode_png reads the PNG back. It is distinct from the local
                // decode_png, which produced it.
                const auto png = vek_tests::decode_png(out.bytes);
                ASSERT_EQ(png.error, "") << what;
                EXPECT_EQ(png.width, sizes[k].w) << what;
                EXPECT_EQ(png.height, sizes[k].h) << what;
                EXPECT_EQ(png.bit_depth, 8) << what;
                // Colour type 2 is 8-bit truecolour RGB. With no PLTE chunk expected, the export
                // writes RGB for every coding, including the 16-colour ones.
                EXPECT_EQ(png.colour_type, 2) << what;
                EXPECT_EQ(png.interlace, 0) << what;
                EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << what;
                // The decoded RGB must equal the palette colours expected_rgb computed from the
                // original pixels.
                EXPECT_TRUE(png.pixels == expected[k]) << what;
            }
        }
    }
}

// A big-endian format-4 archive with two palettes. The expected JSON pins the field order, the
// two-space indent and the absence of a trailing newline. Its entry_count of 3 is one more than
// the palettes added.
TEST(GraphicsExports, HeaderOfABuiltArchive) {
    fx::ArchiveBuilder b(Order::Big, 4);
    b.palette(1, 0, 0, fx::palette16(0));
    b.palette(1, 1, 0, fx::palette16(1));
    const Bytes archive = b.build();
    const Outcome out = call(vek_graphics_header_json(archive.data(), archive.size()));
    ASSERT_FALSE(out.error);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()),
              "{\n  \"format_version\": 4,\n  \"byte_order\": \"BE\",\n  \"entry_count\": 3\n}");
}

TEST(GraphicsExports, NothingToShowAndImagesWithoutPixels) {
    // Default builder arguments; the only palette is at (3, 0, 254).
    fx::ArchiveBuilder b;
    b.image(3, 0, 0, fx::raw8(2, 1, Bytes{1, 2}, Order::Little));
    // A raw image of width 0 and a 4-bit image of height 0, both without pixels, go into the
    // archive and fail only once decoded.
    b.image(3, 0, 1, fx::raw8(0, 4, Bytes{}, Order::Little));
    b.image(3, 0, 2, fx::nibble4(5, 0, Bytes{}, Order::Little));
    b.image(30, 0, 0, fx::raw8(2, 1, Bytes{1, 2}, Order::Little));
    b.palette(3, 0, 254, fx::palette16(0));
    const Bytes archive = b.build();
    // The not-found error text, compared whole.
    const std::string none = "no image record for the requested (cls1, cls2, cls4) tuple";
    EXPECT_EQ(decode_png(archive, 3, 0, 9).error, none);
    // An image is stored at (30, 0, 0), yet it gives the same not-found text as the absent (3, 0,
    // 9) and (3, 1, 0).
    EXPECT_EQ(decode_png(archive, 30, 0, 0).error, none);
    EXPECT_EQ(decode_png(archive, 3, 1, 0).error, none);
    // The 2 by 1 image decodes, so the archive and its palette are usable and the errors above
    // come from the requests.
    EXPECT_FALSE(decode_png(archive, 3, 0, 0).error);
    // A decoded image of zero width or height reaches the PNG encoder's
    // refusal, which the image road treats as a broken invariant.
    EXPECT_EQ(decode_png(archive, 3, 0, 1).error, "panic: internal error while processing input");
    EXPECT_EQ(decode_png(archive, 3, 0, 2).error, "panic: internal error while processing input");
}

} // namespace
