// Composition over underlays, the palette search and the image sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/archive.h"
#include "parsed_archive.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::Archive;
using vek_graphics::ByteView;
using vek_graphics::EntryKey;
using vek_graphics::Image;
using Bytes = std::vector<std::uint8_t>;
using fx::Order;

using vek_graphics_tests::parsed;

// An absent view becomes an empty vector, which no palette expected below equals.
Bytes bytes_of(std::optional<ByteView> v) { return v ? Bytes(v->begin(), v->end()) : Bytes{}; }

// Each level's pixels: the level below with a few pixels changed.
std::vector<Bytes> levels(std::size_t count, std::uint16_t w, std::uint16_t h) {
    // Level 0 is a sample image. Level n copies level n - 1 and adds n, mod 16, to every (3 +
    // n)-th pixel starting at index n; for example, level 1 changes pixels 1, 5, 9 and so on.
    std::vector<Bytes> out = {fx::sample_pixels(w, h, 16, 1)};
    for (std::size_t level = 1; level < count; ++level) {
        Bytes next = out.back();
        for (std::size_t i = level; i < next.size(); i += 3 + level)
            next[i] = static_cast<std::uint8_t>((next[i] + level) % 16);
        out.push_back(next);
    }
    return out;
}

// An image (1, 0, 0) composed over `underlays` underlays: the top payload
// first, then each underlay, the base last (raw 8-bit); the table names each
// payload's underlay.
Bytes chain_archive(std::size_t underlays, Order order, std::uint16_t version = 5) {
    const std::uint16_t w = 7;
    const std::uint16_t h = 3;
    const auto pixels = levels(underlays + 1, w, h);
    fx::ArchiveBuilder b(order, version);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> table;
    // level-- > 0 runs level from underlays down to 0, so the top payload is added first and each
    // underlay's index is one more than that of the payload it lies under.
    for (std::size_t level = underlays + 1; level-- > 0;) {
        Bytes payload;
        if (level == 0) {
            payload =
                version == 4 ? fx::fm_towns_raw(w, h, pixels[0], order) : fx::raw8(w, h, pixels[0], order);
        } else {
            fx::NibbleOptions options;
            // Each overlay is coded against the pixels of the level below, which is the payload
            // the table names as its underlay.
            options.underlay = &pixels[level - 1];
            // The marks never select another coding for an overlay.
            options.y_mark = -32;
            payload = fx::nibble4(w, h, pixels[level], order, options);
        }
        // Only the top payload gets an image entry; the others are bare payloads reached through
        // the table.
        const std::uint16_t index = level == underlays ? b.image(1, 0, 0, payload) : b.add_payload(payload);
        // Each record holds this payload, then index + 1, the next payload added, which is the
        // level below. The base gets no record.
        if (level != 0) table.emplace_back(index, static_cast<std::uint16_t>(index + 1));
    }
    b.underlay_table(table);
    b.palette(1, 0, 0, fx::palette16(3));
    return b.build();
}

TEST(Compose, ChainsOfUnderlays) {
    for (const Order order : {Order::Little, Order::Big}) {
        for (const std::uint16_t version : {std::uint16_t{4}, std::uint16_t{5}}) {
            // 15 underlays, a chain of 16 payloads, compose fully. 16 underlays give no image and
            // no error, so the chain has a depth limit between the two.
            const Bytes fifteen = chain_archive(15, order, version);
            const Archive archive = parsed(fifteen);
            auto decoded = archive.decode_image(1, 0, 0);
            ASSERT_TRUE(decoded) << decoded.error().message();
            ASSERT_TRUE(*decoded);
            EXPECT_EQ((*decoded)->image.pixels, levels(16, 7, 3).back());
            EXPECT_EQ(bytes_of((*decoded)->palette), fx::palette16(3));

            const Bytes sixteen = chain_archive(16, order, version);
            auto too_deep = parsed(sixteen).decode_image(1, 0, 0);
            ASSERT_TRUE(too_deep);
            EXPECT_FALSE(*too_deep);
        }
    }
}

TEST(Compose, CyclesSelfRecordsAndTables) {
    const auto px = levels(2, 4, 2);
    fx::NibbleOptions over;
    over.underlay = &px[0];
    const Bytes base = fx::raw8(4, 2, px[0], Order::Little);
    const Bytes top = fx::nibble4(4, 2, px[1], Order::Little, over);

    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> records;
        std::size_t trailing;
        // The pixels over the base; nothing: no image; `direct`: as the payload alone.
        std::optional<Bytes> pixels;
        bool direct = false;
    };
    // Payload 1 is the image, 2 its intended base.
    const std::vector<Case> cases = {
        {"overlay", {{1, 2}}, 0, px[1]},
        {"7-byte table holds one record", {{1, 2}}, 3, px[1]},
        {"two payloads naming each other", {{1, 2}, {2, 1}}, 0, std::nullopt},
        {"an underlay past the payloads", {{1, 40}}, 0, std::nullopt},
        {"a payload naming itself decodes directly", {{1, 1}}, 0, std::nullopt, true},
    };
    // The table is written by hand as little-endian 16-bit pairs at entry (0, 0, 8, 0), followed
    // by trailing 0xFF bytes for the 7-byte case.
    for (const auto& c : cases) {
        fx::ArchiveBuilder b;
        b.image(1, 0, 0, top);
        b.add_payload(base);
        Bytes table;
        for (const auto& [image, underlay] : c.records) {
            fx::put16(table, image, Order::Little);
            fx::put16(table, underlay, Order::Little);
        }
        table.resize(table.size() + c.trailing, 0xFF);
        b.add(0, 0, 8, 0, table);
        const Bytes archive_input = b.build();
        const Archive archive = parsed(archive_input);
        // A cycle or an underlay past the payloads gives no image rather than an error. A record
        // that names its own payload is not treated as a cycle.
        auto composed = archive.compose_image_at_dbidx(1);
        ASSERT_TRUE(composed) << c.what;
        if (c.direct) {
            ASSERT_TRUE(*composed) << c.what;
            // The direct result is the nibble payload decoded alone, with no base applied.
            EXPECT_EQ(**composed, *archive.decode_image_payload(top)) << c.what;
        } else {
            ASSERT_EQ(composed->has_value(), c.pixels.has_value()) << c.what;
            if (c.pixels) {
                EXPECT_EQ((*composed)->pixels, *c.pixels) << c.what;
            }
        }
    }

    // Without a table, or with an empty one, the payload decodes directly.
    for (const bool empty_table : {false, true}) {
        fx::ArchiveBuilder b;
        b.image(1, 0, 0, top);
        if (empty_table) b.underlay_table({});
        const Bytes archive_input = b.build();
        const Archive archive = parsed(archive_input);
        EXPECT_EQ(**archive.compose_image_at_dbidx(1), *archive.decode_image_payload(top));
        // With no table entry, or one with no records, underlay_of finds nothing for payload 1.
        EXPECT_EQ(archive.underlay_of(1), std::nullopt);
    }
    // A payload index past the payloads composes to nothing.
    const Bytes empty = fx::ArchiveBuilder().build();
    EXPECT_FALSE(*parsed(empty).compose_image_at_dbidx(1));
}

TEST(Compose, ErrorsOfOverlaysAndUnderlays) {
    // 48 × 40 = 1920 pixels. The raw payload is 1930 bytes, since removing one byte makes the
    // error report payload_len 1929.
    const Bytes base48 = fx::raw8(48, 40, Bytes(48 * 40, 1), Order::Big);
    struct Case {
        const char* what;
        Bytes top;
        Bytes base;
        std::string message;
    };
    Bytes broken_base = base48;
    broken_base.pop_back();
    // Each failure comes back as an error from decode_image, not as a missing image. The three
    // cases are a short overlay, a size mismatch with the underlay, and a broken underlay whose
    // own error passes through unchanged.
    const std::vector<Case> cases = {
        {"3-byte overlay", {1, 2, 3}, base48, "image payload truncated: needed 4 bytes, got 3"},
        {"32 x 40 over 48 x 40", fx::nibble4(32, 40, Bytes(32 * 40, 2), Order::Big), base48,
         "overlay dimensions (32, 40) don't match underlay (48, 40); overlays must composite over a "
         "same-size base"},
        {"a broken underlay", fx::nibble4(48, 40, Bytes(48 * 40, 2), Order::Big), broken_base,
         "Y-mark = -32 passthrough size mismatch (Bits8): width=48 height=40 payload_len=1929"},
    };
    for (const auto& c : cases) {
        fx::ArchiveBuilder b(Order::Big);
        b.image(1, 0, 0, c.top);
        b.add_payload(c.base);
        b.underlay_table({{1, 2}});
        b.palette(1, 0, 0, fx::palette16(0));
        const Bytes input = b.build();
        auto decoded = parsed(input).decode_image(1, 0, 0);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error().message(), c.message) << c.what;
    }
}

// Records are 4 bytes, an image followed by its underlay, read in the given byte order, with the
// images listed in ascending order.
TEST(Compose, UnderlayTableSearch) {
    for (const Order order : {Order::Little, Order::Big}) {
        Bytes table;
        const std::vector<std::uint16_t> images = {1, 3, 5, 7, 300};
        for (const std::uint16_t image : images) {
            fx::put16(table, image, order);
            fx::put16(table, static_cast<std::uint16_t>(image * 10), order);
        }
        const bool be = order == Order::Big;
        for (const std::uint16_t image : images)
            EXPECT_EQ(vek_graphics::underlay_of_in(table, be, image), image * 10);
        // Values below, between and above the listed images find nothing, including 0 and 65535.
        for (const std::uint16_t absent : std::vector<std::uint16_t>{0, 2, 8, 299, 65535})
            EXPECT_EQ(vek_graphics::underlay_of_in(table, be, absent), std::nullopt);
        // Three trailing bytes form no record and don't disturb the search, and a 3-byte table
        // holds no record at all.
        table.resize(table.size() + 3, 0);
        EXPECT_EQ(vek_graphics::underlay_of_in(table, be, 300), 3000);
        EXPECT_EQ(vek_graphics::underlay_of_in(Bytes{0, 1, 0}, be, 0), std::nullopt);
    }
}

TEST(Compose, PaletteSearchOrder) {
    fx::ArchiveBuilder b;
    b.palette(2, 1, 0, fx::palette16(10));
    // Palettes that are not 64 bytes, here 63 and 65, are passed over as if absent.
    b.palette(2, 1, 3, Bytes(63, 0));
    b.palette(2, 1, 254, fx::palette16(11));
    b.palette(2, 2, 254, Bytes(65, 0));
    b.palette(2, 2, 7, fx::palette16(12));
    b.palette(2, 2, 8, fx::palette16(13));
    b.palette(1, 0, 0, fx::palette16(14));
    // A 384-byte stripe table holds six 64-byte stripes, numbered 0 to 5. Stripe k of
    // stripes384(b) is expected to equal palette16(b + k).
    b.palette(8, 2, 0, fx::stripes384(20));
    b.palette(8, 3, 0, fx::stripes384(30));
    b.palette(8, 4, 0, Bytes(383, 0));
    b.add_entry({9, 9, 9, 9, 0, 0, 60000}); // a palette entry past the payloads
    b.add(7, 0, 8, 0, fx::palette256(1));   // 1024 bytes, but not a palette entry
    // There are two 1024-byte palettes, and the master palette the search returns is the one at
    // cls1 20.
    b.palette(20, 0, 0, fx::palette256(40));
    b.palette(21, 0, 0, fx::palette256(41));
    const Bytes archive_input = b.build();
    const Archive archive = parsed(archive_input);
    const Bytes master = fx::palette256(40);

    struct Case {
        std::uint8_t cls1, cls2, cls4, set, stripe;
        Bytes palette;
    };
    // For cls1 8, the image's own stripe table at (8, cls2, 0) comes first; when that table is not
    // 384 bytes, the set argument is tried, as (8, 4, 0) with set 3 shows. Images at cls1 9 go to
    // (8, set, 0) directly, and a missing set or stripe falls back to the master palette.
    const Case cases[] = {
        {2, 1, 0, 3, 1, fx::palette16(10)}, // the image's own
        {2, 1, 3, 3, 1, fx::palette16(11)}, // 63 bytes passed over: the item's shared one
        {2, 1, 9, 3, 1, fx::palette16(11)},
        {2, 2, 0, 3, 1, fx::palette16(12)}, // 65 bytes passed over: the item's first 64-byte one
        {2, 3, 0, 3, 1, fx::palette16(14)}, // the interface palette
        {8, 2, 0, 3, 1, fx::palette16(21)}, // stripe 1 of graphics set 2
        {8, 2, 0, 3, 5, fx::palette16(25)},
        {8, 2, 0, 3, 6, master},            // no stripe 6
        {8, 4, 0, 3, 1, fx::palette16(31)}, // 383 bytes passed over: stripe 1 of set 3
        {8, 4, 0, 4, 1, master},
        {9, 1, 0, 2, 5, fx::palette16(25)},
        {9, 1, 0, 6, 0, master},
        {9, 1, 0, 0, 0, master}, // no set 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytes_of(archive.find_image_palette_ctx(c.cls1, c.cls2, c.cls4, c.set, c.stripe)),
                  c.palette)
            << int{c.cls1} << "," << int{c.cls2} << "," << int{c.cls4} << " set " << int{c.set} << " stripe "
            << int{c.stripe};
    }
    EXPECT_EQ(bytes_of(archive.find_image_palette(8, 4, 0)), fx::palette16(31));
    EXPECT_EQ(bytes_of(archive.master_pal_irgb()), master);

    // lighting_stripe(set, stripe) reads the stripe from (8, set, 0). Set 4 fails on a 383-byte
    // entry, sets 5 and 6 have no entry, and stripe 6 is past the six stripes.
    EXPECT_EQ(bytes_of(archive.lighting_stripe(2, 5)), fx::palette16(25));
    EXPECT_EQ(bytes_of(archive.lighting_stripe(3, 0)), fx::palette16(30));
    EXPECT_FALSE(archive.lighting_stripe(6, 0));
    EXPECT_FALSE(archive.lighting_stripe(2, 6));
    EXPECT_FALSE(archive.lighting_stripe(4, 0));
    EXPECT_FALSE(archive.lighting_stripe(5, 0));

    // Nothing at all.
    fx::ArchiveBuilder bare;
    // A lone 384-byte palette at the image's own key is not used, and with no interface or master
    // palette every search gives nothing.
    bare.palette(2, 1, 0, Bytes(64 * 6, 0));
    const Bytes none_input = bare.build();
    const Archive none = parsed(none_input);
    EXPECT_FALSE(none.find_image_palette(2, 1, 0));
    EXPECT_FALSE(none.find_image_palette(30, 1, 0));
    EXPECT_FALSE(none.master_pal_irgb());
}

TEST(Compose, FamilyFlagsChooseThePalette) {
    const Bytes pixels = fx::sample_pixels(6, 4, 16, 3);
    // PC family: only the master palette serves, whatever 64-byte palettes exist.
    for (const bool with_master : {false, true}) {
        fx::ArchiveBuilder b;
        // With flag 0x40 the 64-byte own and interface palettes are ignored, so without the
        // 1024-byte palette the image decodes to nothing rather than an error.
        b.feature_flags(0x40);
        b.image(3, 0, 0, fx::raw8(6, 4, pixels, Order::Little));
        b.palette(3, 0, 0, fx::palette16(1));
        b.palette(1, 0, 0, fx::palette16(2));
        if (with_master) b.palette(25, 0, 0, fx::palette256(9));
        const Bytes input = b.build();
        auto decoded = parsed(input).decode_image(3, 0, 0);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->has_value(), with_master);
        if (with_master) {
            EXPECT_EQ(bytes_of((*decoded)->palette), fx::palette256(9));
        }
    }
    // The colour-map bit: 4-bit images carry a colour map, and the master palette comes first.
    fx::ArchiveBuilder b;
    // With flag 0x01, the master palette is returned ahead of the image's own 64-byte one, and the
    // decoded image carries the colour map from its payload.
    b.feature_flags(0x01);
    fx::NibbleOptions options;
    options.colour_map = std::array<std::uint8_t, 16>{200, 201, 202, 203, 204, 205, 206, 207,
                                                      208, 209, 210, 211, 212, 213, 214, 215};
    b.image(3, 0, 0, fx::nibble4(6, 4, pixels, Order::Little, options));
    b.palette(3, 0, 0, fx::palette16(1));
    b.palette(25, 0, 0, fx::palette256(9));
    const Bytes archive_input = b.build();
    const Archive archive = parsed(archive_input);
    EXPECT_EQ(bytes_of(archive.find_image_palette_ctx(3, 0, 0, 0, 0)), fx::palette256(9));
    auto decoded = archive.decode_image(3, 0, 0);
    ASSERT_TRUE(decoded && *decoded);
    EXPECT_EQ((*decoded)->image.pixels, pixels);
    EXPECT_EQ((*decoded)->image.colour_map, options.colour_map);
}

TEST(Compose, DecodeImageOutcomes) {
    fx::ArchiveBuilder b;
    b.image(4, 1, 0, fx::raw8(2, 2, Bytes{1, 2, 3, 4}, Order::Little));
    b.image(4, 1, 1, fx::raw8(2, 2, Bytes{5, 6, 7, 8}, Order::Little));
    b.image(4, 2, 0, fx::raw8(2, 2, Bytes{1}, Order::Little));     // broken
    b.image(30, 0, 0, fx::raw8(2, 1, Bytes{9, 9}, Order::Little)); // no palette
    b.add_entry({4, 3, 1, 0, 0, 0, 500});                          // payload index past the end
    // This is a second image entry under the same key as the first, and decode_image uses this
    // later one.
    b.image(4, 1, 0, fx::raw8(1, 1, Bytes{15}, Order::Little));    // the later entry of (4, 1, 1, 0)
    // Shared palettes at cls4 254 serve images of that item that have no palette of their own.
    b.palette(4, 1, 254, fx::palette16(5));
    b.palette(4, 2, 254, fx::palette16(6));
    const Bytes archive_input = b.build();
    const Archive archive = parsed(archive_input);

    auto first = archive.decode_image(4, 1, 0);
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->image.pixels, Bytes{15});
    EXPECT_EQ(bytes_of((*first)->palette), fx::palette16(5));
    // A broken payload is an error, while a missing palette, a dangling payload index and an
    // absent key each give no image.
    EXPECT_FALSE(archive.decode_image(4, 2, 0));
    EXPECT_FALSE(*archive.decode_image(30, 0, 0));
    EXPECT_FALSE(*archive.decode_image(4, 3, 0));
    EXPECT_FALSE(*archive.decode_image(4, 9, 0));

    // The sequence: every image entry in directory order, decoded by its key.
    auto seq = archive.iter_image_with_palette();
    std::vector<EntryKey> keys;
    while (auto item = seq.next()) {
        keys.push_back(item->key);
        const auto direct = archive.decode_image(item->key[0], item->key[1], item->key[3]);
        ASSERT_EQ(item->image.has_value(), direct.has_value());
        if (direct) {
            ASSERT_EQ(item->image->has_value(), direct->has_value());
            if (*direct) {
                EXPECT_EQ((*item->image)->image, (*direct)->image);
            }
        }
    }
    // image() stores keys with 1 in the third slot. The sequence lists all six image entries,
    // duplicate and dangling ones included, in the order they were added.
    EXPECT_EQ(keys,
              (std::vector<EntryKey>{
                  {4, 1, 1, 0}, {4, 1, 1, 1}, {4, 2, 1, 0}, {30, 0, 1, 0}, {4, 3, 1, 0}, {4, 1, 1, 0}}));
    // Set and stripe reach the palette search: (30, 0) finds stripe 2 of set 1.
    fx::ArchiveBuilder lit;
    lit.image(30, 0, 0, fx::raw8(1, 1, Bytes{1}, Order::Little));
    lit.palette(8, 1, 0, fx::stripes384(50));
    const Bytes lit_archive_input = lit.build();
    const Archive lit_archive = parsed(lit_archive_input);
    // With set 1 and stripe 2, the image (30, 0, 0) gets stripe 2 of (8, 1, 0), which is
    // palette16(52); without them, decode_image finds no palette.
    auto lit_seq = lit_archive.iter_image_with_palette_ctx(1, 2);
    auto item = lit_seq.next();
    ASSERT_TRUE(item && item->image && *item->image);
    EXPECT_EQ(bytes_of((*item->image)->palette), fx::palette16(52));
    EXPECT_FALSE(lit_seq.next());
    EXPECT_FALSE(*lit_archive.decode_image(30, 0, 0));
}

} // namespace
