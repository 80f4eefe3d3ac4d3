/*
 * Checks the object record tables: how each record category is read from a byte section in either
 * byte order, how it is written back, and how a short input names the field that ran out.
 * ObjectTables::parse takes the section and a RecordCounts array of 16 per-category counts, and it
 * reads the categories one after another. So category_offset of a category is the total size of
 * every earlier category's records. The fixture builder lays out the same records in either order
 * for comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dungeon/record_io.h"
#include "dungeon/records/object_tables.h"
#include "support/dungeon_builder.h"

namespace {

using vek_dungeon::ByteOrder;
using vek_dungeon::Category;
using vek_dungeon::ObjectTables;
using vek_dungeon::RecordCounts;
using Bytes = std::vector<std::uint8_t>;
using vek_fixtures::Order;

// Categories 11, 12 and 13 are left out because they have no record type. A later test shows that
// their counts take no bytes.
const std::vector<std::uint8_t> categories_with_records = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15};

Bytes record_bytes(const vek_fixtures::BuiltRecord& r, Order order) {
    Bytes out;
    r.append(out, order);
    return out;
}

// The counts name one record of one category and zero of every other, so the section is exactly
// that record.
RecordCounts one_of(std::uint8_t category) {
    RecordCounts counts{};
    counts[category] = 1;
    return counts;
}

TEST(Records, DoorInEitherOrder) {
    // The same four bytes give different words in each order. Little-endian reads 01 00 as 1 and
    // FE FF as 0xFFFE; big-endian reads them as 0x0100 and 0xFEFF.
    const Bytes bytes = {0x01, 0x00, 0xFE, 0xFF};
    auto le = ObjectTables::parse(bytes, one_of(0), ByteOrder::Little);
    ASSERT_TRUE(le) << le.error().message();
    ASSERT_EQ(le->doors.size(), 1u);
    EXPECT_EQ(le->doors[0], (vek_dungeon::Door{1, 0xFFFE}));
    auto be = ObjectTables::parse(bytes, one_of(0), ByteOrder::Big);
    EXPECT_EQ(be->doors[0], (vek_dungeon::Door{0x0100, 0xFEFF}));
}

TEST(Records, CreatureAndMissileKeepTheirSingleBytes) {
    // Creature and Missile have two single-byte fields at offsets 4 and 5, between words. Those
    // bytes must keep their place when the word order changes.
    const auto c = vek_fixtures::creature(0x0102, 0x0304, 0xA1, 0xB2, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E);
    auto got = vek_dungeon::parse_record<vek_dungeon::Creature>(record_bytes(c, Order::Big), ByteOrder::Big);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got,
              (vek_dungeon::Creature{0x0102, 0x0304, 0xA1, 0xB2, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E}));
    const Bytes le = vek_dungeon::record_to_bytes(*got, ByteOrder::Little);
    // In the little-endian output, bytes 4 and 5 are still 0xA1 and 0xB2, in the same place as in
    // the big-endian input.
    EXPECT_EQ(le[4], 0xA1);
    EXPECT_EQ(le[5], 0xB2);
    EXPECT_EQ(le, record_bytes(c, Order::Little));

    const auto m = vek_fixtures::missile(0x0102, 0x0304, 0xC3, 0xD4, 0x0506);
    auto mis =
        vek_dungeon::parse_record<vek_dungeon::Missile>(record_bytes(m, Order::Little), ByteOrder::Little);
    ASSERT_TRUE(mis);
    EXPECT_EQ(*mis, (vek_dungeon::Missile{0x0102, 0x0304, 0xC3, 0xD4, 0x0506}));
    EXPECT_EQ(vek_dungeon::record_to_bytes(*mis, ByteOrder::Big), record_bytes(m, Order::Big));
}

// Every record type read in one order writes back in either order exactly as
// the builder lays it out, single bytes in place and words swapped.
TEST(Records, EveryCategoryRoundTripsAndSwapsOnlyWords) {
    for (const std::uint8_t c : categories_with_records) {
        const auto r = vek_fixtures::record_of(c, 77);
        // The builder's size for each category must equal RECORD_SIZES, so the round trip below
        // compares whole records.
        EXPECT_EQ(r.size(), vek_dungeon::RECORD_SIZES[c]) << int{c};
        for (const auto& [from, to] :
             {std::pair{Order::Little, Order::Big}, std::pair{Order::Big, Order::Little}}) {
            const auto in = from == Order::Big ? ByteOrder::Big : ByteOrder::Little;
            const auto out = to == Order::Big ? ByteOrder::Big : ByteOrder::Little;
            auto tables = ObjectTables::parse(record_bytes(r, from), one_of(c), in);
            ASSERT_TRUE(tables) << int{c};
            EXPECT_EQ(tables->total_records(), 1u);
            // Writing in the order that was read must reproduce the input exactly. Writing in the
            // other order must match the builder's layout for that order.
            EXPECT_EQ(tables->to_bytes(one_of(c), in), record_bytes(r, from)) << int{c};
            EXPECT_EQ(tables->to_bytes(one_of(c), out), record_bytes(r, to)) << int{c};
        }
    }
}

TEST(Records, ShortRecordNamesTheField) {
    struct Case {
        std::uint8_t category;
        std::size_t len;
        const char* field;
        const char* record;
    };
    // Each length stops inside or just before the named field. For Creature, 3 bytes ends inside
    // the second word, 4 and 5 bytes miss the single bytes at offsets 4 and 5, and 15 bytes cuts
    // the last word.
    const Case cases[] = {
        {0, 1, "next_oid", "Door"},
        {0, 3, "attributes", "Door"},
        {1, 5, "dest_map_word", "Teleporter"},
        {2, 2, "attributes", "Text"},
        {3, 7, "target", "Actuator"},
        {4, 3, "next_possession_oid", "Creature"},
        {4, 4, "creature_type", "Creature"},
        {4, 5, "internal_id", "Creature"},
        {4, 15, "dir_flags", "Creature"},
        {5, 3, "attributes", "Weapon"},
        {6, 0, "next_oid", "Clothes"},
        {7, 2, "attributes", "Scroll"},
        {8, 2, "attributes", "Potion"},
        {9, 3, "next_contained_oid", "Chest"},
        {9, 7, "unused", "Chest"},
        {10, 3, "attributes", "Misc"},
        {14, 3, "projectile_object", "Missile"},
        {14, 4, "range_remaining", "Missile"},
        {14, 5, "damage_remaining", "Missile"},
        {14, 7, "event_index", "Missile"},
        {15, 2, "attributes", "Cloud"},
    };
    for (const Case& c : cases) {
        Bytes bytes = record_bytes(vek_fixtures::record_of(c.category, 3), Order::Little);
        bytes.resize(c.len);
        auto tables = ObjectTables::parse(bytes, one_of(c.category), ByteOrder::Little);
        ASSERT_FALSE(tables) << c.field;
        // A short record reports end of input, and the message adds the field and record name
        // below the reader's own text.
        EXPECT_TRUE(tables.error().is_eof());
        EXPECT_EQ(tables.error().message(),
                  std::string("failed to fill whole buffer\nWhile parsing field '") + c.field + "' in " +
                      c.record);
    }
}

TEST(ParseVec, MovesThePositionOnlyOnSuccess) {
    // Reading starts at position 1, after 0xEE. Two four-byte Doors use bytes 1 to 8 and leave the
    // position at 9.
    const Bytes bytes = {0xEE, 1, 0, 2, 0, 3, 0, 4, 0, 5};
    std::size_t position = 1;
    auto two = vek_dungeon::parse_vec<vek_dungeon::Door>(bytes, position, 2, ByteOrder::Little);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->at(1), (vek_dungeon::Door{3, 4}));
    EXPECT_EQ(position, 9u);
    auto none = vek_dungeon::parse_vec<vek_dungeon::Door>(bytes, position, 0, ByteOrder::Little);
    EXPECT_TRUE(none && none->empty());
    // One more Door needs four bytes but only one remains, so the read fails and the position
    // stays at 9.
    auto short_read = vek_dungeon::parse_vec<vek_dungeon::Door>(bytes, position, 1, ByteOrder::Little);
    EXPECT_FALSE(short_read);
    EXPECT_EQ(position, 9u);
    // A huge count on a short input fails without reserving for it.
    std::size_t start = 0;
    EXPECT_FALSE(vek_dungeon::parse_vec<vek_dungeon::Creature>(bytes, start, 65535, ByteOrder::Little));
}

TEST(ObjectTables, SectionOfEveryCategory) {
    vek_fixtures::DungeonBuilder b;
    // Category c gets c % 3 + 1 records, so Creature (4) has two and Cloud (15) has one. The
    // section lists the categories in ascending order.
    for (const std::uint8_t c : categories_with_records)
        for (std::uint32_t i = 0; i <= c % 3; ++i)
            b.add(vek_fixtures::record_of(c, i));
    RecordCounts counts{};
    for (std::size_t c = 0; c < 16; ++c)
        counts[c] = static_cast<std::uint16_t>(b.records[c].size());
    counts[11] = 7; // categories without records take no bytes, whatever their count
    counts[13] = 65535;
    for (const Order order : {Order::Little, Order::Big}) {
        Bytes section;
        for (const auto& list : b.records)
            for (const auto& r : list)
                r.append(section, order);
        const auto bo = order == Order::Big ? ByteOrder::Big : ByteOrder::Little;
        auto tables = ObjectTables::parse(section, counts, bo);
        ASSERT_TRUE(tables) << tables.error().message();
        EXPECT_EQ(tables->creatures.size(), 2u);
        EXPECT_EQ(tables->clouds.size(), 1u);
        // Writing with the same counts and order must give the section back exactly.
        EXPECT_EQ(tables->to_bytes(counts, bo), section);
        // Bytes after the last record are not looked at.
        Bytes longer = section;
        longer.push_back(0x42);
        EXPECT_EQ(*ObjectTables::parse(longer, counts, bo), *tables);
    }
}

TEST(ObjectTables, EmptyAndListsLongerThanTheirCounts) {
    const RecordCounts none{};
    auto empty = ObjectTables::parse(Bytes{}, none, ByteOrder::Little);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->total_records(), 0u);
    EXPECT_TRUE(empty->to_bytes(none, ByteOrder::Little).empty());

    ObjectTables t;
    t.clouds = {{1, 2}, {3, 4}};
    // to_bytes writes every record a list holds, whatever the counts say. Two clouds with zero
    // counts still give eight bytes, with each word big-endian.
    EXPECT_EQ(t.to_bytes(none, ByteOrder::Big), (Bytes{0, 1, 0, 2, 0, 3, 0, 4}));
}

TEST(ObjectTables, CategoryOffsets) {
    RecordCounts counts{};
    for (std::size_t c = 0; c < 16; ++c)
        counts[c] = static_cast<std::uint16_t>(c + 1);
    std::size_t below_missiles = 0;
    for (std::size_t c = 0; c <= 10; ++c)
        below_missiles += (c + 1) * vek_fixtures::record_sizes[c];
    EXPECT_EQ(ObjectTables::category_offset(counts, Category::Door), 0u);
    // One four-byte Door puts Teleporter at offset 4.
    EXPECT_EQ(ObjectTables::category_offset(counts, Category::Teleporter), 4u);
    EXPECT_EQ(ObjectTables::category_offset(counts, Category::Missile), below_missiles);
    // Missile holds 15 records of 8 bytes, so Cloud starts 120 bytes after Missile.
    EXPECT_EQ(ObjectTables::category_offset(counts, Category::Cloud), below_missiles + 15 * 8);
    // Categories 11 to 13 have no table and therefore no offset.
    for (const Category c : {Category::Unused11, Category::Unused12, Category::Unused13})
        EXPECT_EQ(ObjectTables::category_offset(counts, c), std::nullopt);
}

} // namespace
