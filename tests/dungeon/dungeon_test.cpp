/*
 * Tests whole dungeon files made by DungeonBuilder: parse, the accessors for maps, tiles and
 * object chains, and to_bytes. Round trips must be byte-for-byte equal in both byte orders,
 * including gaps, overlapping map bodies and trailing bytes. Switching byte_order before writing
 * must give the builder's output for the other order. Parse errors are checked section by section
 * in file order, each with its exact text. A parsed Dungeon edited into an inconsistent state must
 * make to_bytes throw vek::InternalFailure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dungeon/dungeon.h"
#include "support/dungeon_builder.h"
#include "support/internal_failure.h"

namespace {

using vek_dungeon::ByteOrder;
using vek_dungeon::Dungeon;
using Kind = vek_dungeon::Error::Kind;
using Bytes = std::vector<std::uint8_t>;
using vek_fixtures::DungeonBuilder;
using vek_fixtures::Layout;
using vek_fixtures::Order;

// The builder and the parser each have their own byte-order enumeration; this maps one onto the
// other.
ByteOrder order_of(Order o) { return o == Order::Big ? ByteOrder::Big : ByteOrder::Little; }

TEST(DungeonRoundTrip, BuilderFilesComeBackByteForByteInBothOrders) {
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
        const DungeonBuilder b = vek_fixtures::sample_dungeon(seed);
        for (const Order order : {Order::Little, Order::Big}) {
            const Bytes file = b.build(order);
            auto d = Dungeon::parse(file, order_of(order));
            ASSERT_TRUE(d) << "seed " << seed << ": " << d.error().message();
            EXPECT_EQ(d->maps.size(), b.maps.size());
            // The expected object count is the sum of the builder's record list sizes over all
            // categories.
            EXPECT_EQ(d->objects.total_records(), [&] {
                std::size_t n = 0;
                for (const auto& list : b.records)
                    n += list.size();
                return n;
            }());
            EXPECT_EQ(d->to_bytes(), file) << "seed " << seed;
        }
    }
}

// The same content in the other order differs exactly in the bytes of every
// 16-bit field: header words, descriptor words, columns, object list, text
// words and record words; single bytes and the tile-data block stay.
TEST(DungeonRoundTrip, WritingInTheOtherOrderSwapsExactlyTheWords) {
    for (std::uint32_t seed = 0; seed < 30; ++seed) {
        const DungeonBuilder b = vek_fixtures::sample_dungeon(seed);
        for (const Order from : {Order::Little, Order::Big}) {
            const Order to = from == Order::Little ? Order::Big : Order::Little;
            const Bytes file = b.build(from);
            auto d = Dungeon::parse(file, order_of(from));
            ASSERT_TRUE(d) << d.error().message();
            // Only byte_order changes, so the parsed content is written in the other order and
            // must match what the builder makes for that order.
            d->byte_order = order_of(to);
            EXPECT_EQ(d->to_bytes(), b.build(to)) << "seed " << seed;
        }
    }
}

TEST(DungeonRoundTrip, EmptyDungeonOfJustAHeader) {
    DungeonBuilder b;
    b.random_seed = 0xBEEF;
    const Bytes file = b.build(Order::Little);
    // With no maps, texts or records every section is empty, so the file is just the 44-byte
    // header and the tile-data block starts at byte 44.
    ASSERT_EQ(file.size(), 44u);
    auto d = Dungeon::parse(file, ByteOrder::Little);
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_TRUE(d->maps.empty());
    EXPECT_TRUE(d->map_bodies.empty());
    EXPECT_TRUE(d->text_database.words.empty());
    EXPECT_EQ(d->tile_data_block_start(), 44u);
    EXPECT_EQ(d->to_bytes(), file);
}

TEST(DungeonRoundTrip, OverlappingBodiesGapsAndOddTrailingByte) {
    DungeonBuilder b;
    auto shared = vek_fixtures::make_map(2, 3, {0x10, 0x01, 0x02, 0x13, 0x04, 0x05});
    shared.with_lists({1}, {}, {2}, {});
    // Both copies of shared are added with the same offset, so the two descriptors point at one
    // body and the parsed bodies must be equal.
    shared.map_offset = 4; // four gap bytes before it
    b.add(shared);
    b.add(shared);
    auto later = vek_fixtures::make_map(1, 2);
    later.gap_before = 3;
    b.add(later);
    b.trailing = {0xAB, 0xCD, 0xEF, 0x01};
    b.object_list = std::vector<std::uint16_t>{0x0400, 0x0401, 0x0402, 0x0403};
    b.add(vek_fixtures::teleporter(0xFFFE, 1, 2));
    for (const Order order : {Order::Little, Order::Big}) {
        Layout layout;
        const Bytes file = b.build(order, &layout);
        // The assertion makes sure the file has an odd length, so the round trip covers bytes that
        // do not form a whole word.
        ASSERT_EQ(file.size() % 2, 1u);
        auto d = Dungeon::parse(file, order_of(order));
        ASSERT_TRUE(d) << d.error().message();
        EXPECT_EQ(d->map_bodies[0], d->map_bodies[1]);
        EXPECT_EQ(d->maps[2].map_offset, layout.map_offsets[2]);
        EXPECT_EQ(d->tile_data_block_start(), layout.tile_block_start);
        EXPECT_EQ(d->to_bytes(), file);
    }
}

// A file with something in every section, and where each section starts.
DungeonBuilder small_dungeon() {
    // The layout checked below is as follows. The header ends at 44 and the single map descriptor
    // at 60. The columns end at 64, the object list at 68 and the three text words at 74. The door
    // and creature records end at 94, where the tile-data block begins.
    DungeonBuilder b;
    b.add(vek_fixtures::make_map(2, 2, {0x10, 0x00, 0x00, 0x10}));
    b.text_words = {0x1CE4, 0xFC00, 0x7FFF};
    b.add(vek_fixtures::door(0xFFFE, 3));
    b.add(vek_fixtures::creature(0xFFFE, 0xFFFF, 1, 2, 3, 4, 5, 6, 7));
    return b;
}

// Builds the text a read produces when it runs out of bytes inside a record: the read failure,
// then the field and record names.
std::string eof_in(const std::string& field, const std::string& record) {
    return "failed to fill whole buffer\nWhile parsing field '" + field + "' in " + record;
}

TEST(DungeonParse, EveryCheckInOrderWithItsText) {
    for (const Order order : {Order::Little, Order::Big}) {
        Layout l;
        const Bytes full = small_dungeon().build(order, &l);
        auto cut = [&](std::size_t n) {
            return Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        };
        auto mapless = small_dungeon();
        // Raising n_maps to 3 adds no descriptors, and 44 header bytes plus 3 records of 16 bytes
        // is the 92 the message asks for, so cutting to 50 leaves the table short.
        mapless.n_maps = 3;
        const Bytes three_maps = mapless.build(order);
        auto no_body = small_dungeon();
        // Without a placed body the tile-data block is empty, so map 0's four-byte body at offset
        // 0 has 0 bytes left.
        no_body.maps[0].place_body = false;
        auto offset_past = small_dungeon();
        // The five trailing bytes form the tile-data block, and offset 5 is its very end, so 0
        // bytes remain.
        offset_past.maps[0].map_offset = 5;
        offset_past.maps[0].place_body = false;
        offset_past.trailing = Bytes(5, 0x11);
        auto one_short = small_dungeon();
        // Offset 1 into a four-byte block leaves 3 bytes for a 4-byte body, one byte short.
        one_short.maps[0].map_offset = 1;
        one_short.maps[0].place_body = false;
        one_short.trailing = Bytes(4, 0x22);

        struct Case {
            std::string name;
            Bytes file;
            Kind kind;
            std::string message;
        };
        // Each cut ends one byte inside a section, so parse fails at that section's check. Cutting
        // at 5 leaves the header without its padding byte. Cutting at columns_start + 3 leaves 63
        // bytes against columns that end at 64.
        const std::vector<Case> cases = {
            {"empty", {}, Kind::RecordParse, eof_in("random_seed", "FileHeader")},
            {"inside the header", cut(5), Kind::RecordParse, eof_in("padding", "FileHeader")},
            {"short map table", Bytes(three_maps.begin(), three_maps.begin() + 50), Kind::RecordParse,
             "Dungeon::parse: file too short for 3 map records (need 92 bytes, have 50)"},
            {"inside the columns", cut(l.columns_start + 3), Kind::ColumnsTruncated,
             "dungeon.dat truncated: columns array ends at 64 but file is 63 bytes"},
            {"inside the object list", cut(l.object_list_start + 1), Kind::ObjectListTruncated,
             "dungeon.dat truncated: object list ends at 68 but file is 65 bytes"},
            {"inside the texts", cut(l.records_start - 1), Kind::TextTruncated,
             "dungeon.dat truncated: text data section ends at 74 but file is 73 bytes"},
            {"inside the records", cut(l.tile_block_start - 1), Kind::RecordsTruncated,
             "dungeon.dat truncated: per-type records block ends at 94 but file is 93 bytes"},
            {"no tile-data block", no_body.build(order), Kind::MapBodyOverflow,
             "map 0: body needs 4 bytes at map_offset=0 but only 0 remain in the tile-data block"},
            {"offset at the block's end", offset_past.build(order), Kind::MapBodyOverflow,
             "map 0: body needs 4 bytes at map_offset=5 but only 0 remain in the tile-data block"},
            {"body one byte past the end", one_short.build(order), Kind::MapBodyOverflow,
             "map 0: body needs 4 bytes at map_offset=1 but only 3 remain in the tile-data block"},
        };
        // These assertions keep the offsets written out in the texts above tied to the layout the
        // builder actually makes.
        ASSERT_EQ(l.columns_start, 60u);
        ASSERT_EQ(l.tile_block_start, 94u);
        for (const Case& c : cases) {
            auto d = Dungeon::parse(c.file, order_of(order));
            ASSERT_FALSE(d) << c.name;
            EXPECT_EQ(d.error().kind(), c.kind) << c.name;
            EXPECT_EQ(d.error().message(), c.message) << c.name;
            // None of these parse errors carries a cause.
            EXPECT_EQ(d.error().cause(), nullptr);
        }
    }
}

TEST(DungeonParse, ImplausibleHeadersParseWhenTheSectionsFit) {
    DungeonBuilder b;
    // The zeroed counts with 65535 in category 12 make the header fail is_plausible, yet parse
    // succeeds: parse checks that sections fit, not that the header is plausible.
    b.n_records = std::array<std::uint16_t, 16>{};
    (*b.n_records)[12] = 65535; // a category without records takes no bytes
    auto d = Dungeon::parse(b.build(Order::Big), ByteOrder::Big);
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_FALSE(d->header.is_plausible());
}

// Map 0 is 2 x 1; map 1 is 3 x 4 with objects on (1, 0), (1, 1), (1, 3) and (2, 2).
DungeonBuilder tile_dungeon() {
    // Tile bytes with bit 4 (0x10) set have objects. Map 1's column 1 is 0x10, 0x30, 0xEF, 0x50,
    // and 0xEF has bit 4 clear, so (1, 2) has no object. The object list entries go to the flagged
    // tiles in order, starting with map 0's (0, 0).
    DungeonBuilder b;
    b.add(vek_fixtures::make_map(2, 1, {0x10, 0x00}));
    b.add(vek_fixtures::make_map(3, 4,
                                 {0x00, 0x00, 0x00, 0x00, 0x10, 0x30, 0xEF, 0x50, 0x00, 0x00, 0x10, 0x00}));
    b.object_list = std::vector<std::uint16_t>{0x0000, 0x1401, 0x5402, 0xC403, 0xFFFE};
    b.add(vek_fixtures::door(0xFFFE, 0));
    // Adds four weapon records, 0x1400 to 0x1403, whose next ids form a loop 0, 1, 2, 3 and back
    // to 0x1400.
    for (std::uint16_t i = 0; i < 4; ++i)
        b.add(vek_fixtures::weapon(i == 3 ? std::uint16_t{0x1400} : std::uint16_t(0x1400 + i + 1), i));
    return b;
}

TEST(DungeonTiles, FirstObjectOnTile) {
    const Bytes file = tile_dungeon().build(Order::Little);
    auto d = Dungeon::parse(file, ByteOrder::Little);
    ASSERT_TRUE(d) << d.error().message();
    struct Case {
        std::size_t map;
        std::uint8_t x, y;
        std::optional<std::uint16_t> first;
    };
    // (0, 1, 0) holds 0x00 and (1, 1, 2) holds 0xEF, both with bit 4 clear. Map 2, x = 3 on a
    // 3-wide map and y = 4 on a 4-high map are all outside and give nullopt rather than failing.
    const Case cases[] = {
        {0, 0, 0, 0x0000},       {0, 1, 0, std::nullopt}, // bit 4 clear
        {1, 1, 0, 0x1401},       {1, 1, 1, 0x5402},       {1, 1, 2, std::nullopt},
        {1, 1, 3, 0xC403},       {1, 2, 2, 0xFFFE},       {1, 0, 0, std::nullopt},
        {2, 0, 0, std::nullopt}, {1, 3, 0, std::nullopt}, {1, 0, 4, std::nullopt}, // outside the dungeon
    };
    for (const Case& c : cases)
        EXPECT_EQ(d->first_object_on_tile(c.map, c.x, c.y), c.first)
            << c.map << " " << int{c.x} << " " << int{c.y};
}

TEST(DungeonTiles, ColumnPositionsBeyondTheListGiveNothing) {
    auto b = tile_dungeon();
    // Five column words: two for map 0 and three for map 1, whose column 1 starts at 65534 and
    // column 2 at 4.
    b.columns = std::vector<std::uint16_t>{0, 1, 1, 65534, 4};
    const Bytes file = b.build(Order::Big);
    auto d = Dungeon::parse(file, ByteOrder::Big);
    ASSERT_TRUE(d) << d.error().message();
    // 65534, then 65535 and 65536 counting the tiles above: never wrapped to 0.
    EXPECT_EQ(d->first_object_on_tile(1, 1, 0), std::nullopt);
    EXPECT_EQ(d->first_object_on_tile(1, 1, 1), std::nullopt);
    EXPECT_EQ(d->first_object_on_tile(1, 1, 3), std::nullopt);
    EXPECT_EQ(d->first_object_on_tile(1, 2, 2), 0xFFFE); // 4 + 0: entry 4, END
    d->columns.words.resize(2);                          // a column table short of its maps
    EXPECT_EQ(d->first_object_on_tile(1, 2, 2), std::nullopt);
}

TEST(DungeonTiles, NextOidAfterAndTheTileWalk) {
    const Bytes file = tile_dungeon().build(Order::Little);
    auto d = Dungeon::parse(file, ByteOrder::Little);
    ASSERT_TRUE(d);
    struct Case {
        std::uint16_t oid;
        std::optional<std::uint16_t> next;
    };
    // The top two bits of an id play no part in the lookup. 0xC000 finds the same door as 0x0000,
    // and 0x5403 finds the same weapon as 0x1403, whose next is 0x1400. Ids past the last record
    // (0x1404, 0x0001), the end markers and categories 11 to 13 give nullopt.
    const Case cases[] = {
        {0x0000, 0xFFFE},       {0xC000, 0xFFFE},       {0x1400, 0x1401},       {0x5403, 0x1400},
        {0x1404, std::nullopt}, {0x0001, std::nullopt}, {0xFFFE, std::nullopt}, {0xFFFF, std::nullopt},
        {0x2C00, std::nullopt}, {0x3000, std::nullopt}, {0x3400, std::nullopt}, // categories 11 to 13
    };
    for (const Case& c : cases)
        EXPECT_EQ(d->next_oid_after(c.oid), c.next) << c.oid;

    auto walk = [&](std::size_t map, std::uint8_t x, std::uint8_t y) {
        std::vector<std::uint16_t> ids;
        auto it = d->iter_objects_on_tile(map, x, y);
        // The iterator yields ids until next() returns nullopt.
        while (auto id = it.next())
            ids.push_back(*id);
        return ids;
    };
    EXPECT_EQ(walk(0, 0, 0), (std::vector<std::uint16_t>{0x0000}));
    // The tile's first entry is 0xFFFE, the end marker, so the walk yields nothing even though
    // first_object_on_tile returns it.
    EXPECT_EQ(walk(1, 2, 2), std::vector<std::uint16_t>{});
    // The weapons form a loop; the walk still ends.
    const auto looped = walk(1, 1, 1);
    // The walk starts at 0x5402 from the object list, then follows weapon 2's next id, 0x1403. Its
    // length is capped at the total record count plus one for that first id.
    EXPECT_LE(looped.size(), d->objects.total_records() + 1);
    EXPECT_EQ(std::vector<std::uint16_t>(looped.begin(), looped.begin() + 4),
              (std::vector<std::uint16_t>{0x5402, 0x1403, 0x1400, 0x1401}));
}

TEST(DungeonTiles, MapInfoAndOffsets) {
    const auto b = tile_dungeon();
    Layout layout;
    const Bytes file = b.build(Order::Big, &layout);
    auto d = Dungeon::parse(file, ByteOrder::Big);
    ASSERT_TRUE(d);
    const auto info = d->map_info();
    ASSERT_EQ(info.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(info[i].tiles, b.maps[i].tiles);
        EXPECT_EQ(info[i].width, b.maps[i].width());
        EXPECT_EQ(info[i].height, b.maps[i].height());
        EXPECT_EQ(info[i].map_offset, layout.map_offsets[i]);
    }
    // The records start depends on the header and the map descriptors, while the records size
    // depends on the header alone. Both must agree with where the builder put the records and the
    // tile-data block.
    EXPECT_EQ(vek_dungeon::per_type_records_start(d->header, d->maps), layout.records_start);
    EXPECT_EQ(vek_dungeon::per_type_records_size(d->header), layout.tile_block_start - layout.records_start);
    EXPECT_EQ(d->tile_data_block_start(), layout.tile_block_start);
    d->map_bodies.pop_back(); // only maps with both a descriptor and a body
    EXPECT_EQ(d->map_info().size(), 1u);
}

TEST(DungeonWrite, BrokenInvariantsAreInternalFailures) {
    const Bytes file = small_dungeon().build(Order::Little);
    auto d = Dungeon::parse(file, ByteOrder::Little);
    ASSERT_TRUE(d);

    // Each edit below breaks a rule that to_bytes relies on: input must reach the tile-data block,
    // a body must have the size of its map, and a body must lie inside the block. Each break is
    // reported by a thrown vek::InternalFailure, not by an error value.
    Dungeon short_input = *d;
    short_input.input = short_input.input.first(short_input.tile_data_block_start() - 1);
    EXPECT_THROW((void)short_input.to_bytes(), vek::InternalFailure);

    Dungeon big_body = *d;
    // One tile more than the 2 x 2 map's four.
    big_body.map_bodies[0].tiles.push_back(0);
    EXPECT_THROW((void)big_body.to_bytes(), vek::InternalFailure);

    Dungeon far_body = *d;
    // At offset 1 the four-byte body runs past the end of the tile-data block.
    far_body.maps[0].map_offset = 1;
    EXPECT_THROW((void)far_body.to_bytes(), vek::InternalFailure);
}

} // namespace
