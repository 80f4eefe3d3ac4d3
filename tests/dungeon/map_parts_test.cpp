/*
 * Checks the fixed-size parts of a dungeon file that surround the map bodies: the 16-byte map
 * descriptor, the tile byte, the object id word, the column table and the object list. Each test
 * builds bytes either by hand or through the fixture DungeonBuilder. It parses them in a stated
 * byte order, checks the decoded fields and derived values, and writes them back to compare with
 * the input. Short inputs pin the error text, which names the first field that could not be read,
 * and the reader form is shown to leave its position unchanged when a read fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dungeon/columns.h"
#include "dungeon/map.h"
#include "dungeon/object_list.h"
#include "dungeon/oid.h"
#include "dungeon/record_io.h"
#include "dungeon/tile.h"
#include "support/dungeon_builder.h"

namespace {

using vek_dungeon::ByteOrder;
using vek_dungeon::Map;
using Bytes = std::vector<std::uint8_t>;

// The 16 descriptor bytes of `m` in `order`, as the builder lays them out.
Bytes descriptor(const vek_fixtures::BuiltMap& m, vek_fixtures::Order order) {
    // The builder gets a single map, so its map table holds exactly one descriptor, and the span
    // from map_table_start to columns_start is those 16 bytes.
    vek_fixtures::DungeonBuilder b;
    b.add(m);
    vek_fixtures::Layout layout;
    const Bytes file = b.build(order, &layout);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout.map_table_start),
                 file.begin() + static_cast<std::ptrdiff_t>(layout.columns_start));
}

// Every descriptor field gets a distinct value whose two bytes differ, so a swapped or misplaced
// byte in parse or to_bytes shows up as a wrong number.
vek_fixtures::BuiltMap odd_map() {
    auto m = vek_fixtures::make_map(3, 2, {}, 5);
    m.map_offset = 0x0102;
    m.flags_word = 0x0304;
    m.unused_4 = 0xA4;
    m.unused_5 = 0xA5;
    m.shift_x = 0xA6;
    m.shift_y = 0xA7;
    // The expected counts in the first test come from this word: 3 wall graphics, 10 floor
    // graphics, 15 allowed creature types and 1 door decoration.
    m.num_graphs_word = 0x7A43;
    m.w12 = 0xC2F1;
    m.w14 = 0x1EE1;
    return m;
}

TEST(Map, ReadsFieldsAndDerivedValuesInEitherOrder) {
    const Bytes le = descriptor(odd_map(), vek_fixtures::Order::Little);
    const Bytes be = descriptor(odd_map(), vek_fixtures::Order::Big);
    // The little-endian parse is checked field by field and then written back in both orders. The
    // big-endian parse must compare equal to it.
    auto m = Map::parse(le, ByteOrder::Little);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->map_offset, 0x0102);
    EXPECT_EQ(m->flags_word, 0x0304);
    EXPECT_EQ(m->unused_4, 0xA4);
    EXPECT_EQ(m->shift_y, 0xA7);
    EXPECT_EQ(m->w14, 0x1EE1);
    EXPECT_EQ(m->width(), 3);
    EXPECT_EQ(m->height(), 2);
    EXPECT_EQ(m->level(), 5);
    EXPECT_EQ(m->wall_graphics_count(), 3);
    EXPECT_EQ(m->floor_graphics_count(), 10);
    EXPECT_EQ(m->allowed_creature_type_count(), 15);
    EXPECT_EQ(m->door_decoration_count(), 1);
    // The body is 3 x 2 = 6 tiles plus the four counts: 6 + 3 + 10 + 15 + 1 = 35.
    EXPECT_EQ(m->body_size(), 6u + 3 + 10 + 15 + 1);
    EXPECT_EQ(m->to_bytes(ByteOrder::Little), le);
    EXPECT_EQ(m->to_bytes(ByteOrder::Big), be);
    EXPECT_EQ(*Map::parse(be, ByteOrder::Big), *m);
}

// The reader form, as the save codec uses it on a map table: each read moves
// on by 16 bytes, and a read that runs short leaves the position alone.
TEST(Map, ReaderFormAdvancesAndRestores) {
    Bytes table = descriptor(odd_map(), vek_fixtures::Order::Big);
    const Bytes second = descriptor(vek_fixtures::make_map(32, 1), vek_fixtures::Order::Big);
    table.insert(table.end(), second.begin(), second.end());
    // Two descriptors take 32 bytes, and they are followed by 12 zero bytes. That is fewer than
    // the 16 bytes a third read needs, so the third read runs out in the field at offset 12.
    table.resize(table.size() + 12, 0);
    vek_binio::Reader reader(table);
    auto first = vek_dungeon::read_record<Map>(reader, ByteOrder::Big);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->map_offset, 0x0102);
    auto next = vek_dungeon::read_record<Map>(reader, ByteOrder::Big);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->width(), 32);
    EXPECT_EQ(reader.position(), 32u);
    auto third = vek_dungeon::read_record<Map>(reader, ByteOrder::Big);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().message(), "failed to fill whole buffer\nWhile parsing field 'w12' in Map");
    // The failed read consumed nothing: the position stays at 32 rather than moving to the table's
    // end at 44.
    EXPECT_EQ(reader.position(), 32u);
}

TEST(Map, SizeWord) {
    struct Case {
        std::uint16_t word;
        int width, height;
    };
    // Width is bits 6 to 10 of the word plus one, and height is bits 11 to 15 plus one. 0xFFC0
    // sets both fields to 31, giving 32 x 32. 0x003F touches only the low six bits and stays 1 x
    // 1. 0xF800 sets only the height field, giving 1 x 32.
    const Case cases[] = {{0x0000, 1, 1}, {0xFFC0, 32, 32}, {0x003F, 1, 1}, {0x0840, 2, 2}, {0xF800, 1, 32}};
    for (const Case& c : cases) {
        Map m;
        m.map_size_word = c.word;
        EXPECT_EQ(m.width(), c.width) << c.word;
        EXPECT_EQ(m.height(), c.height) << c.word;
    }
}

TEST(Map, ShortInputNamesTheFirstMissingField) {
    struct Case {
        std::size_t len;
        const char* field;
    };
    // Each length stops inside or just before the named field. The fields lie at map_offset 0-1,
    // flags_word 2-3, four single bytes at 4-7, map_size_word 8-9, num_graphs_word 10-11, w12
    // 12-13 and w14 14-15. So length 3 fails in flags_word and length 13 fails in w12.
    const Case cases[] = {{0, "map_offset"},       {1, "map_offset"}, {3, "flags_word"}, {4, "unused_4"},
                          {5, "unused_5"},         {6, "shift_x"},    {7, "shift_y"},    {9, "map_size_word"},
                          {11, "num_graphs_word"}, {13, "w12"},       {15, "w14"}};
    const Bytes full = descriptor(odd_map(), vek_fixtures::Order::Big);
    for (const Case& c : cases) {
        auto m = Map::parse(std::span(full).first(c.len), ByteOrder::Big);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(),
                  std::string("failed to fill whole buffer\nWhile parsing field '") + c.field + "' in Map");
    }
}

TEST(Tile, TypeAndDecodedAttribute) {
    using vek_dungeon::TileType;
    struct Case {
        std::uint8_t byte;
        TileType type;
        std::uint8_t attribute;
        bool bit2;
    };
    // The type is the top three bits of the byte, with values 0 to 7 giving Wall through Type7:
    // 0x0B is 0 and 0xFB is 7. The three Teleporter rows differ only in their low bits, which
    // shows how decoded() takes the attribute and bit2 from the lower bits.
    const Case cases[] = {
        {0x0B, TileType::Wall, 3, false},       {0x3F, TileType::Floor, 0xF, true},
        {0x48, TileType::Pit, 1, false},        {0x67, TileType::Stairs, 0, true},
        {0x9F, TileType::Door, 7, true},        {0xAC, TileType::Teleporter, 1, true},
        {0xA8, TileType::Teleporter, 0, false}, {0xA4, TileType::Teleporter, 0, true},
        {0xC4, TileType::TrickWall, 1, true},   {0xFB, TileType::Type7, 0, false},
    };
    for (const Case& c : cases) {
        const vek_dungeon::Tile tile{c.byte};
        EXPECT_EQ(tile.tile_type(), c.type) << int{c.byte};
        EXPECT_EQ(tile.decoded(), (vek_dungeon::DecodedTile{c.type, c.attribute, c.bit2})) << int{c.byte};
    }
    // Bit 4 (0x10) marks a tile with objects. 0x10 has only that bit, and 0xEF has every bit
    // except it.
    EXPECT_TRUE(vek_dungeon::Tile{0x10}.has_objects());
    EXPECT_FALSE(vek_dungeon::Tile{0xEF}.has_objects());
    // tile_type_from_bits uses only the low three bits: 0xFD ends in binary 101, which is 5,
    // Teleporter.
    EXPECT_EQ(vek_dungeon::tile_type_from_bits(0xFD), TileType::Teleporter);
}

TEST(Oid, Parts) {
    // 0x1C05 splits into category 7 (Scroll) in bits 10 to 13 and index 5 in the low ten bits.
    // 0xC3FF has 3 in its top two bits, which is its cell, and 0x3FF as its index.
    const vek_dungeon::Oid id{0x1C05};
    EXPECT_EQ(id.category(), vek_dungeon::Category::Scroll);
    EXPECT_EQ(id.index(), 5);
    EXPECT_EQ(vek_dungeon::Oid{0xC3FF}.cell(), 3);
    EXPECT_EQ(vek_dungeon::Oid{0xC3FF}.index(), 0x3FF);
    EXPECT_EQ(vek_dungeon::Oid{vek_dungeon::Oid::END}.category(), vek_dungeon::Category::Cloud);
    // names_record is false for END and FREE even though END's category bits decode to Cloud.
    // 0xFFFD still names a record.
    EXPECT_FALSE(vek_dungeon::Oid{vek_dungeon::Oid::END}.names_record());
    EXPECT_FALSE(vek_dungeon::Oid{vek_dungeon::Oid::FREE}.names_record());
    EXPECT_TRUE(vek_dungeon::Oid{0xFFFD}.names_record());
    // The low four bits of 0x1E are 14, which is Missile.
    EXPECT_EQ(vek_dungeon::category_from_bits(0x1E), vek_dungeon::Category::Missile);
}

TEST(Columns, ParseAndPositions) {
    const Bytes five = {0, 1, 0, 2, 9};
    // A fifth, odd byte is dropped, so the five bytes give two words, and to_bytes writes back
    // only four bytes.
    auto cols = vek_dungeon::Columns::parse(five, ByteOrder::Big);
    ASSERT_TRUE(cols);
    EXPECT_EQ(cols->words, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(cols->to_bytes(ByteOrder::Big), (Bytes{0, 1, 0, 2}));

    Map wide;
    wide.map_size_word = 31 << 6; // width 32
    Map narrow;                   // width 1
    const std::vector<Map> maps = {wide, narrow};
    // The table holds one word per column of every map, so widths 32 and 1 need 33 words, which is
    // 66 bytes.
    EXPECT_EQ(vek_dungeon::Columns::on_disk_size(maps), 66u);

    vek_dungeon::Columns table;
    for (std::uint16_t i = 0; i < 33; ++i)
        table.words.push_back(static_cast<std::uint16_t>(100 + i));
    EXPECT_EQ(table.column_start(0, 0, maps), 100);
    EXPECT_EQ(table.column_start(0, 31, maps), 131);
    // Words are taken in map order. Map 0 uses words 0 to 31, so column 0 of map 1 is word 32,
    // whose value is 132.
    EXPECT_EQ(table.column_start(1, 0, maps), 132);
    // Columns and maps that do not exist answer nothing.
    EXPECT_EQ(table.column_start(1, 1, maps), std::nullopt);
    EXPECT_EQ(table.column_start(2, 0, maps), std::nullopt);
    table.words.pop_back();
    // With the last word removed only 32 words remain, so column 0 of map 1 has no word.
    EXPECT_EQ(table.column_start(1, 0, maps), std::nullopt);
}

TEST(Columns, Plausibility) {
    // Plausible means the words never decrease. Equal neighbours pass, 4 followed by 2 fails, and
    // empty or single-word tables pass.
    const std::vector<std::pair<std::vector<std::uint16_t>, bool>> cases = {
        {{0, 0, 3, 3, 7}, true}, {{0, 4, 2}, false}, {{}, true}, {{9}, true}, {{0xFFFF, 0}, false}};
    for (const auto& [words, plausible] : cases)
        EXPECT_EQ(vek_dungeon::Columns{words}.is_plausible(), plausible);
}

TEST(ObjectList, WordsInEitherOrder) {
    EXPECT_TRUE(vek_dungeon::ObjectList::parse(Bytes{}, ByteOrder::Little)->entries.empty());
    // A lone byte is too short for a word, so it gives an empty list rather than an error.
    EXPECT_TRUE(vek_dungeon::ObjectList::parse(Bytes{1}, ByteOrder::Little)->entries.empty());
    const Bytes bytes = {0xFE, 0xFF, 0x05, 0x1C};
    // The little-endian bytes FE FF read as 0xFFFE. Writing big-endian swaps each word's two
    // bytes.
    auto list = vek_dungeon::ObjectList::parse(bytes, ByteOrder::Little);
    EXPECT_EQ(list->entries, (std::vector<std::uint16_t>{0xFFFE, 0x1C05}));
    EXPECT_EQ(list->to_bytes(ByteOrder::Big), (Bytes{0xFF, 0xFE, 0x1C, 0x05}));
}

} // namespace
