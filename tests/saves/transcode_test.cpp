// The byte-order transcoders: word arrays, map descriptors, object records,
// the record arrays and the objects of a decoded record stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "saves/convert/transcode.h"
#include "support/dungeon_builder.h"

namespace {

namespace fx = vek_fixtures;
namespace cv = vek_saves::convert;
using Bytes = std::vector<std::uint8_t>;

// The record's bytes in the given order, written by the fixture builder.
Bytes built(const fx::BuiltRecord& record, fx::Order order) {
    // The fixture writes the record in the chosen order, appended to an empty vector.
    Bytes out;
    record.append(out, order);
    return out;
}

TEST(Transcode, WordArraysSwapEveryPairAndKeepAnOddLastByte) {
    const Bytes in = {1, 2, 3};
    // The flags read as source big-endian, then target big-endian. Differing orders swap each
    // word.
    EXPECT_EQ(cv::transcode_u16_array(in, true, false), (Bytes{2, 1, 3}));
    EXPECT_EQ(cv::transcode_u16_array(in, false, true), (Bytes{2, 1, 3}));
    // The same order on both sides returns the bytes unchanged.
    EXPECT_EQ(cv::transcode_u16_array(in, true, true), in);
    EXPECT_EQ(cv::transcode_u16_array({}, true, false), Bytes{});
}

// Every record type read in one order comes out as the builder writes it in
// the other: words swapped, single bytes (a creature's type and id, a
// missile's range and damage) in place.
TEST(Transcode, EveryRecordTypeTurnsIntoTheOtherByteOrder) {
    for (std::uint8_t category = 0; category < 16; ++category) {
        // Categories the fixture gives no size are skipped.
        if (fx::record_sizes[category] == 0) continue;
        const fx::BuiltRecord record = fx::record_of(category, 0x3141u + category);
        const Bytes big = built(record, fx::Order::Big);
        const Bytes little = built(record, fx::Order::Little);
        EXPECT_EQ(cv::transcode_one_record(category, big, true, false).value(), little) << int{category};
        EXPECT_EQ(cv::transcode_one_record(category, little, false, true).value(), big) << int{category};
        // Big to big leaves the record as it was.
        EXPECT_EQ(cv::transcode_one_record(category, big, true, true).value(), big) << int{category};
    }
    const Bytes creature = built(fx::creature(0x0102, 0x0304, 0x11, 0x22, 5, 6, 7, 8, 9), fx::Order::Little);
    const Bytes swapped = cv::transcode_one_record(4, creature, false, true).value();
    // A creature's single bytes at offsets 4 and 5 stay put while the words around them swap.
    EXPECT_EQ(swapped[4], 0x11);
    EXPECT_EQ(swapped[5], 0x22);
}

TEST(Transcode, BodiesOfNoRecordOrTheWrongSizeAreCopied) {
    const Bytes teleporter = {0, 1, 0, 2, 0, 3};
    // A teleporter is three words, each swapped.
    EXPECT_EQ(cv::transcode_one_record(1, teleporter, true, false).value(), (Bytes{1, 0, 2, 0, 3, 0}));
    struct Case {
        std::uint8_t type;
        Bytes bytes;
    };
    // Each of these is returned byte for byte: a length that does not fit the category, a category
    // without a record type, category 16, or no bytes at all.
    const Case copied[] = {
        {0, teleporter},       // a door is 4 bytes
        {12, {1, 2, 3, 4, 5}}, // no record type
        {11, {1, 2}},          // no record type
        {16, {1, 2, 3, 4}},    // no category
        {0, {}},               // empty
    };
    for (const auto& c : copied)
        EXPECT_EQ(cv::transcode_one_record(c.type, c.bytes, true, false).value(), c.bytes) << int{c.type};
}

TEST(Transcode, RecordArraysKeepWholeRecordsOnly) {
    vek_saves::RawRecordArrays in;
    // Ten bytes hold two 4-byte doors and two bytes left over.
    in.arrays[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    in.arrays[12] = {1, 2, 3};
    in.arrays[4] = built(fx::record_of(4, 7), fx::Order::Little);
    const auto out = cv::transcode_record_arrays(in, false, true).value();
    // Only the two whole doors come out, swapped; the two trailing bytes are dropped.
    EXPECT_EQ(out.arrays[0], (Bytes{2, 1, 4, 3, 6, 5, 8, 7}));
    // Category 12 has no record type, so its three bytes pass through.
    EXPECT_EQ(out.arrays[12], in.arrays[12]);
    EXPECT_EQ(out.arrays[4], built(fx::record_of(4, 7), fx::Order::Big));
    EXPECT_EQ(cv::transcode_record_arrays(in, false, false).value(), in);
}

TEST(Transcode, MapTablesTurnWholeDescriptorsOnly) {
    Bytes table(40);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i);
    // Each descriptor is 16 bytes, so 40 bytes hold two whole ones. The 8 bytes left over are
    // dropped.
    const Bytes out = cv::transcode_map_table(table, true, false).value();
    ASSERT_EQ(out.size(), 32u);
    // Words swap; the four single bytes at 4 to 7 stay.
    const Bytes first = {1, 0, 3, 2, 4, 5, 6, 7, 9, 8, 11, 10, 13, 12, 15, 14};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), first);
    EXPECT_EQ(cv::transcode_map_table(table, true, true).value(), table);
}

// Builds a record of the given category with its data and nested records.
vek_saves::CheckcodeRecord ck(std::uint8_t type, Bytes data,
                              std::vector<vek_saves::CheckcodeRecord> subs = {}) {
    vek_saves::CheckcodeRecord r;
    r.rec_type = type;
    r.data = std::move(data);
    r.sub_records = std::move(subs);
    return r;
}

// Each place of the stream that holds record bytes is turned, nested records
// too, and nothing else is touched.
TEST(Transcode, RecordStreamObjectsTurnEverywhereTheyAre) {
    const Bytes weapon_le = built(fx::weapon(0x0102, 0x0304), fx::Order::Little);
    const Bytes weapon_be = built(fx::weapon(0x0102, 0x0304), fx::Order::Big);
    const Bytes chest_le = built(fx::chest(0x1112, 0x1314, 0x1516, 0x1718), fx::Order::Little);
    const Bytes chest_be = built(fx::chest(0x1112, 0x1314, 0x1516, 0x1718), fx::Order::Big);
    const Bytes door_le = built(fx::door(0x2122, 0x2324), fx::Order::Little);
    const Bytes door_be = built(fx::door(0x2122, 0x2324), fx::Order::Big);

    vek_saves::RecordStream stream;
    // The empty slot stays empty, and the filled slot's missing first element stays missing.
    stream.champion_inventory = {{std::nullopt, ck(5, weapon_le)}, {}};
    stream.cursor_item = ck(9, chest_le, {ck(5, weapon_le, {ck(9, chest_le)})});
    vek_saves::TileChain tile;
    // The door body swaps. The empty body stays empty. The actuator body swaps word by word, while
    // its value 300 is not record bytes and stays.
    tile.existing_chain_reads = {
        {0, door_le, std::nullopt}, {1, {}, std::nullopt}, {3, {1, 2, 3, 4, 5, 6, 7, 8}, 300}};
    // A category-13 record with no data is left as it is.
    tile.appended_records.records = {ck(5, weapon_le), ck(13, {})};
    stream.tile_chains = {tile};
    stream.timer_actuator_links = {{2, {{ck(9, chest_le)}}}};
    stream.cloud_postfix = {{9, 0, 0x3FF}};
    stream.phase7_end_bit = 1234;
    // raw_arrays is not touched, so want keeps door_le there, as it keeps the cloud postfix and
    // the end bit.
    stream.raw_arrays.arrays[0] = door_le;

    vek_saves::RecordStream want = stream;
    want.champion_inventory[0][1] = ck(5, weapon_be);
    want.cursor_item = ck(9, chest_be, {ck(5, weapon_be, {ck(9, chest_be)})});
    want.tile_chains[0].existing_chain_reads[0].body = door_be;
    want.tile_chains[0].existing_chain_reads[2].body = {2, 1, 4, 3, 6, 5, 8, 7};
    want.tile_chains[0].appended_records.records[0] = ck(5, weapon_be);
    want.timer_actuator_links[0].chain.records[0] = ck(9, chest_be);

    vek_saves::RecordStream got = stream;
    // Little to big, then big back to little, restores the original. The same order on both sides
    // changes nothing.
    ASSERT_TRUE(cv::transcode_record_stream_objects(got, false, true));
    EXPECT_EQ(got, want);
    ASSERT_TRUE(cv::transcode_record_stream_objects(got, true, false));
    EXPECT_EQ(got, stream);
    ASSERT_TRUE(cv::transcode_record_stream_objects(got, false, false));
    EXPECT_EQ(got, stream);
}

} // namespace
