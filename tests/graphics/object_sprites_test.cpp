// Object colour tables and the palettes they remap, the transparent colour
// of a sprite, and the offset a sprite is drawn at.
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
using vek_graphics::GraphicFileEntry;
using vek_graphics::Image;
using vek_graphics::Lut0e;
using vek_graphics::SpriteOffset;
using Bytes = std::vector<std::uint8_t>;
using fx::Order;

using vek_graphics_tests::parsed;

Bytes stored(std::string_view text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// The 16 entries of palette16(seed) in the given order.
Bytes entries_in_order(const std::array<std::size_t, 16>& order, std::uint8_t seed) {
    const Bytes palette = fx::palette16(seed);
    Bytes out;
    for (const std::size_t i : order)
        out.insert(out.end(), palette.begin() + static_cast<std::ptrdiff_t>(4 * i),
                   palette.begin() + static_cast<std::ptrdiff_t>(4 * i + 4));
    return out;
}

constexpr std::array<std::size_t, 16> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<std::size_t, 16> reversed = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

TEST(Lut0e, ParsesTheStoredTextAndRemapsPalettes) {
    struct Case {
        Bytes bytes;
        // The entry each output entry comes from; nothing when the text is refused.
        std::optional<std::array<std::size_t, 16>> remap;
    };
    const Case cases[] = {
        {stored("0123456789abcdef"), identity},
        {stored("0123456789ABCDEF"), identity},
        {stored("----------------"), identity},
        {stored("FEDCBA9876543210"), reversed},
        {stored("-f-0--3---------"),
         std::array<std::size_t, 16>{0, 15, 2, 0, 4, 5, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {stored("0123456789abcdeg"), std::nullopt},
        {stored("g123456789abcdef"), std::nullopt},
        {stored("0123456789abcde "), std::nullopt},
        // 16 bytes, no terminator.
        {Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'}, std::nullopt},
        // A 17th byte other than 0, and an 18th byte.
        {Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', '0'},
         std::nullopt},
        {stored("0123456789abcdef0"), std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string what(c.bytes.begin(), c.bytes.end());
        const auto table = Lut0e::parse(c.bytes);
        ASSERT_EQ(table.has_value(), c.remap.has_value()) << what;
        if (!table) continue;
        const auto remapped = table->remap_palette(fx::palette16(4));
        ASSERT_TRUE(remapped) << what;
        EXPECT_EQ(Bytes(remapped->begin(), remapped->end()), entries_in_order(*c.remap, 4)) << what;
    }
    const auto keep = Lut0e::parse(stored("-a--------------"));
    EXPECT_EQ(keep->slots()[0], std::nullopt);
    EXPECT_EQ(keep->slots()[1], 10);
}

TEST(Lut0e, RemapsOnlySixteenEntryPalettes) {
    const auto table = Lut0e::parse(stored("FEDCBA9876543210"));
    ASSERT_TRUE(table);
    for (const std::size_t size : std::initializer_list<std::size_t>{64, 65, 67}) {
        Bytes palette = fx::palette16(2);
        palette.resize(size, 0xEE);
        const auto remapped = table->remap_palette(palette);
        ASSERT_TRUE(remapped) << size;
        EXPECT_EQ(Bytes(remapped->begin(), remapped->end()), entries_in_order(reversed, 2));
    }
    for (const std::size_t size : std::initializer_list<std::size_t>{0, 60, 63, 68, 1024}) {
        Bytes palette = fx::palette256(2);
        palette.resize(size);
        EXPECT_FALSE(table->remap_palette(palette)) << size;
    }
}

// An archive with a 16-colour palette for item (16, 2), gates and the given
// object colour tables (cls4 and stored text).
Bytes objects_archive(const std::vector<std::pair<std::uint8_t, Bytes>>& tables) {
    fx::ArchiveBuilder b;
    b.palette(16, 2, 0, fx::palette16(6));
    b.add_inline(11, 9, 11, 0, 1);
    b.add_inline(11, 9, 11, 1, 2);
    b.add_inline(11, 9, 11, 255, 1);
    b.add(11, 8, 14, 0, stored("0123456789abcdef")); // another item: not an object table
    for (const auto& [k, text] : tables)
        b.add(11, 9, 14, k, text);
    return b.build();
}

TEST(Lut0e, ArchiveFindsTheOnlyTableWhenItsGateIsOn) {
    const Bytes one = objects_archive({{3, stored("FEDCBA9876543210")}});
    const Archive archive = parsed(one);
    EXPECT_TRUE(archive.object_lut_gate(0));
    EXPECT_FALSE(archive.object_lut_gate(1)); // the value 2
    EXPECT_FALSE(archive.object_lut_gate(2)); // no entry
    EXPECT_FALSE(archive.object_lut_gate(255));
    EXPECT_TRUE(archive.object_lut(3));
    EXPECT_FALSE(archive.object_lut(4));

    struct Case {
        std::uint8_t gate;
        std::uint8_t variant;
        bool found;
    };
    for (const Case c : {Case{0, 1, true}, Case{0, 0x2F, true}, Case{0, 0x10, false}, Case{0, 0, false},
                         Case{1, 1, false}, Case{2, 1, false}, Case{255, 1, false}}) {
        const auto table = archive.find_object_lut(c.gate, c.variant);
        EXPECT_EQ(table.has_value(), c.found) << int{c.gate} << " " << int{c.variant};
        if (table) {
            EXPECT_EQ(*table, *archive.object_lut(3));
        }
    }

    // Two tables, a refused text or a table past the payloads: none for any gate.
    fx::ArchiveBuilder past;
    past.add_inline(11, 9, 11, 0, 1);
    past.add_entry({11, 9, 14, 0, 0, 0, 50});
    const std::vector<Bytes> without = {
        objects_archive({{3, stored("FEDCBA9876543210")}, {4, stored("0123456789abcdef")}}),
        objects_archive({{3, stored("FEDCBA9876543210")}, {3, stored("0123456789abcdef")}}),
        objects_archive({{3, stored("FEDCBA987654321x")}}),
        past.build(),
    };
    for (const Bytes& input : without) {
        const Archive other = parsed(input);
        for (unsigned gate = 0; gate < 256; ++gate)
            EXPECT_FALSE(other.find_object_lut(static_cast<std::uint8_t>(gate), 1));
    }
}

TEST(Lut0e, ObjectPaletteIsRemappedWhenATableApplies) {
    const Bytes input = objects_archive({{3, stored("FEDCBA9876543210")}});
    const Archive archive = parsed(input);
    const auto found = archive.find_image_palette_ctx(16, 2, 0, 3, 1);
    ASSERT_TRUE(found);

    const auto remapped = archive.find_image_palette_obj(16, 2, 0, 3, 1, 0, 1);
    ASSERT_TRUE(remapped);
    EXPECT_TRUE(remapped->is_remapped());
    EXPECT_EQ(Bytes(remapped->bytes().begin(), remapped->bytes().end()), entries_in_order(reversed, 6));

    // The gate off, or the variant's low nibble 0: the palette as found, a view of the archive.
    for (const auto& [gate, variant] : {std::pair<std::uint8_t, std::uint8_t>{1, 1}, {0, 0x30}}) {
        const auto plain = archive.find_image_palette_obj(16, 2, 0, 3, 1, gate, variant);
        ASSERT_TRUE(plain);
        EXPECT_FALSE(plain->is_remapped());
        EXPECT_EQ(plain->bytes().data(), found->data());
    }
    // No palette at all: nothing.
    EXPECT_FALSE(archive.find_image_palette_obj(30, 0, 0, 3, 1, 0, 1));

    // A master palette cannot be remapped: it is given as found.
    fx::ArchiveBuilder pc;
    pc.feature_flags(0x01);
    pc.palette(0, 0, 0, fx::palette256(1));
    pc.add_inline(11, 9, 11, 0, 1);
    pc.add(11, 9, 14, 3, stored("FEDCBA9876543210"));
    const Bytes pc_input = pc.build();
    const auto master = parsed(pc_input).find_image_palette_obj(16, 2, 0, 3, 1, 0, 1);
    ASSERT_TRUE(master);
    EXPECT_FALSE(master->is_remapped());
    EXPECT_EQ(master->bytes().size(), 1024u);
}

TEST(Transparency, TransparentIndexByCategory) {
    fx::ArchiveBuilder b;
    b.add_inline(15, 1, 11, 4, 5);
    b.add_inline(9, 2, 11, 4, 16);
    b.add_inline(14, 3, 11, 4, 255);
    b.add_inline(10, 4, 11, 4, 256);
    b.add_inline(22, 5, 11, 4, 3);
    for (std::uint8_t cls1 = 11; cls1 <= 13; ++cls1)
        b.add_inline(cls1, 6, 11, 4, 3);
    const Bytes input = b.build();
    const Archive archive = parsed(input);

    struct Case {
        std::uint8_t cls1;
        std::uint8_t cls2;
        std::uint8_t cls4;
        // The index with a colour-mapped image, and with one without a map.
        std::optional<std::uint8_t> with_map;
        std::optional<std::uint8_t> without_map;
    };
    const Case cases[] = {
        {3, 0, 249, 10, 10},                    // sub-index 249 in any category
        {15, 1, 249, 10, 10},                   // also where the directory names one
        {16, 0, 0, 12, 10},                     // weapons
        {21, 7, 3, 12, 10},                     // misc
        {15, 1, 0, 5, 5},                       // creatures: from the directory
        {9, 2, 0, std::nullopt, 16},            // 16 is no colour of a 4-bit image
        {14, 3, 7, std::nullopt, 255},          // doors
        {10, 4, 0, std::nullopt, std::nullopt}, // 256 is no colour at all
        {15, 9, 0, std::nullopt, std::nullopt}, // no entry
        {22, 5, 0, std::nullopt, std::nullopt}, // champions: never
        {11, 6, 0, std::nullopt, std::nullopt}, // door graphics, buttons and missiles: never
        {12, 6, 0, std::nullopt, std::nullopt},
        {13, 6, 0, std::nullopt, std::nullopt},
        {8, 0, 0, std::nullopt, std::nullopt},
    };
    Image mapped;
    mapped.colour_map = std::array<std::uint8_t, 16>{};
    const Image unmapped;
    for (const auto& c : cases) {
        const GraphicFileEntry entry{c.cls1, c.cls2, 1, c.cls4, 0, 0, 0};
        EXPECT_EQ(archive.sprite_transparent_index(entry, mapped), c.with_map) << int{c.cls1};
        EXPECT_EQ(archive.sprite_transparent_index(entry, unmapped), c.without_map) << int{c.cls1};
    }
}

TEST(Transparency, SpriteOffsetFromTheDirectoryTheLz77HeaderOrTheMarks) {
    for (const Order order : {Order::Little, Order::Big}) {
        fx::ArchiveBuilder b(order);
        b.feature_flags(0x40);
        const Bytes px = fx::sample_pixels(4, 2, 16, 1);
        const auto raw = b.image(15, 1, 0, fx::raw8(4, 2, px, order, -32));
        b.add_inline(15, 1, 12, 0, 0x05FB);
        const auto raw_marked = b.image(15, 1, 1, fx::raw8(4, 2, px, order, 7));
        const auto lz = b.image(15, 1, 2, fx::lz77(4, 2, px, 2, {0xFE, 0x03}, order, -32));
        fx::NibbleOptions marks;
        marks.x_mark = 3;
        marks.y_mark = -4;
        const auto nibble = b.image(15, 1, 3, fx::nibble4(4, 2, px, order, marks));
        const auto raw_no_offset = b.image(15, 1, 4, fx::raw8(4, 2, px, order, -32));
        const auto lz_header = b.image(15, 1, 5, fx::lz77(4, 2, px, 3, {0xFE, 0x03}, order));
        const Bytes input = b.build();
        const Archive archive = parsed(input);

        EXPECT_EQ(archive.image_offset(15, 1, 0), (SpriteOffset{5, -5}));
        EXPECT_FALSE(archive.image_offset(15, 1, 1));

        struct Case {
            std::uint16_t payload;
            std::uint8_t cls4;
            std::optional<SpriteOffset> offset;
        };
        const Case cases[] = {
            {raw, 0, SpriteOffset{5, -5}},
            {raw_marked, 1, SpriteOffset{7, -32}},
            // x_mark -32 takes the directory's offset before the header's.
            {lz, 2, std::nullopt},
            {nibble, 3, SpriteOffset{3, -4}},
            {raw_no_offset, 4, std::nullopt},
            // The header bytes of an 8-bit LZ77 image, as signed values, in either byte order.
            {lz_header, 5, SpriteOffset{-2, 3}},
        };
        for (const auto& c : cases) {
            auto image = archive.compose_image_at_dbidx(c.payload);
            ASSERT_TRUE(image && *image);
            EXPECT_EQ(archive.sprite_offset(15, 1, c.cls4, **image), c.offset) << int{c.cls4};
        }
    }
    // y_mark 31 without the PC-family bit is the 4-bit code: no header, no offset.
    fx::ArchiveBuilder b;
    fx::NibbleOptions marks;
    marks.y_mark = 31;
    const auto nibble = b.image(15, 1, 0, fx::nibble4(2, 2, Bytes{1, 2, 3, 4}, Order::Little, marks));
    b.add_inline(15, 1, 12, 0, 0x0101);
    const Bytes input = b.build();
    const Archive archive = parsed(input);
    auto image = archive.compose_image_at_dbidx(nibble);
    ASSERT_TRUE(image && *image);
    EXPECT_FALSE((*image)->header_8bit);
    EXPECT_FALSE(archive.sprite_offset(15, 1, 0, **image));
}

} // namespace
