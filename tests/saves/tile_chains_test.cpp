// The tile part of the record stream: the walker over a save's stored object
// lists, teleporter pairs, and what the tile coders read, write and refuse.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "saves/records/tile_chains.h"
#include "saves/records/tile_walker.h"
#include "stream_support.h"

namespace {

using namespace stream_test;
using vek_saves::ChainEntry;
using vek_saves::TileChainWalker;

// Drains the iterator, taken by value, until next() comes back empty. Entries compare as {index,
// category}, so {0, 5} is record 0 of category 5.
std::vector<ChainEntry> collect(vek_saves::TileChainIter it) {
    std::vector<ChainEntry> out;
    while (const auto e = it.next())
        out.push_back(*e);
    return out;
}

// A save of the release with the given maps and tiles, its stream written.
struct TileSave {
    // The save and its stream spec, with read holding what write_record_stream produced; decoded
    // streams are compared against read.
    fx::StreamSave sample;
    // The save built from sample.save: the file bytes, the parsed save and the map info that the
    // walker and the coders take.
    Built b;
};

// Maps go into the dungeon in argument order, which fixes the map indices the tiles use. The
// stream is written into s.read before built() runs on the same save, and the sample and its build
// are moved out together.
TileSave tile_save(fx::Release release, std::vector<fx::BuiltMap> maps, std::vector<fx::StreamTile> tiles) {
    fx::StreamSave s{fx::SaveBuilder::for_release(release), {}, {}};
    for (auto& m : maps)
        s.save.dungeon.add(std::move(m));
    s.spec.tiles = std::move(tiles);
    s.read = fx::write_record_stream(s.save, s.spec);
    Built b = built(s.save);
    return {std::move(s), std::move(b)};
}

// Gives the walker the parsed save's column link words, object list, record arrays and byte order,
// plus the save's form of the map info.
TileChainWalker walker_of(const vek_saves::SaveFile& save, const vek_dungeon::DungeonMapInfo& info) {
    return TileChainWalker(save.obj_link_arrays, save.obj_list, save.raw_record_arrays, save.big_endian,
                           save.save_map_info(info));
}

TEST(TileWalker, FollowsEachTilesListThroughTheRecordArrays) {
    for (const auto release : releases) {
        // Map 0 is 3 x 3; tiles (1, 0) and (1, 2) hold objects, so (1, 2)'s
        // entry is the second of column 1.
        auto t = tile_save(release, {fx::make_map(3, 3), fx::make_map(2, 2)},
                           {stored_tile(0, 1, 0, {fx::door(0, 0x1111), fx::weapon(0, 0x2222)}),
                            stored_tile(0, 1, 2, {fx::text(0, 0x3333), fx::actuator(0, 0x4444, 0, 0)}),
                            stored_tile(1, 1, 1, {fx::cloud(0, 0x5555)})});
        const auto walker = walker_of(t.b.save, t.b.map_info);
        // Map 0 has three columns, so map 1's columns start at link entry 3.
        EXPECT_EQ(walker.column_starts(), (std::vector<std::uint16_t>{0, 3}));
        // Five records in all: door, weapon, text, actuator and cloud.
        EXPECT_EQ(walker.limit(), 5u);
        // Door 0 (category 0), then weapon 0 (category 5).
        EXPECT_EQ(collect(walker.walk(0, 1, 0)), (std::vector<ChainEntry>{{0, 0}, {0, 5}}));
        EXPECT_EQ(collect(walker.walk(0, 1, 2)), (std::vector<ChainEntry>{{0, 2}, {0, 3}}));
        // The cloud is record 0 of category 15.
        EXPECT_EQ(collect(walker.walk(1, 1, 1)), (std::vector<ChainEntry>{{0, 15}}));
        // No objects, or outside the maps.
        EXPECT_TRUE(collect(walker.walk(0, 1, 1)).empty());
        // x = 3 is past map 0's width, and map 2 does not exist; both give an empty walk, not an
        // error.
        EXPECT_TRUE(collect(walker.walk(0, 3, 0)).empty());
        EXPECT_TRUE(collect(walker.walk(2, 0, 0)).empty());

        // The head index is the column's link entry plus the count of object-holding tiles above
        // the tile in that column. Column 0 holds no objects, so (1, 0) gets 0. (1, 1) and (1, 2)
        // both get 1, since only (1, 0) precedes them. (2, 0) gets 2 after column 1's two tiles.
        EXPECT_EQ(walker.chain_head_index(0, 1, 0), 0u);
        EXPECT_EQ(walker.chain_head_index(0, 1, 1), 1u);
        EXPECT_EQ(walker.chain_head_index(0, 1, 2), 1u);
        EXPECT_EQ(walker.chain_head_index(0, 2, 0), 2u);
        EXPECT_EQ(walker.chain_head_index(1, 1, 1), 2u);
        // y = 3 is past the map's height, and tiles out of range give no index.
        EXPECT_FALSE(walker.chain_head_index(0, 0, 3));
        EXPECT_FALSE(walker.chain_head_index(2, 0, 0));

        // Category 3, record 0 is the actuator built with 0x4444. A record past the array's end,
        // or a category with no records, gives none.
        EXPECT_EQ(walker.record_w_02(3, 0), 0x4444);
        EXPECT_FALSE(walker.record_w_02(3, 1));
        EXPECT_FALSE(walker.record_w_02(12, 0));
    }
}

TEST(TileWalker, ChainsEndAtTheEndMarkerAMissingRecordOrTheRecordCount) {
    // One column, whose link entry points at object list slot 0.
    const std::vector<std::uint8_t> links = {0x00, 0x00};
    // Slot 0 holds 0x0000, which is category 0, index 0: the first door.
    const std::vector<std::uint8_t> list = {0x00, 0x00};
    vek_saves::RawRecordArrays arrays;
    // Four weapons that no chain reaches raise the record count.
    arrays.arrays[5].assign(16, 0);
    // Door 0 -> door 1 -> category 12 index 3 (yielded, then the end).
    arrays.arrays[0] = {0x01, 0x00, 0, 0, 0x03, 0x30, 0, 0};
    // A 1 x 1 map. Its tile byte 0x90 is type 4 (0x90 >> 5), with bit 0x10 set, the bit that marks
    // a tile as holding objects.
    const vek_dungeon::DungeonMapInfo one_tile = {{{0x90}, 1, 1, 0}};
    // Little-endian. Door 0's first word, 0x0001, links to door 1. Door 1's word 0x3003 splits
    // into category (0x3003 >> 10) & 0xF = 12 and index 0x3003 & 0x3FF = 3.
    const TileChainWalker walker(links, list, arrays, false, one_tile);
    EXPECT_EQ(collect(walker.walk(0, 0, 0)), (std::vector<ChainEntry>{{0, 0}, {1, 0}, {3, 12}}));

    // Door 1 points back to door 0: the walk stops after as many objects as
    // the save holds (two doors, four weapons).
    arrays.arrays[0] = {0x01, 0x00, 0, 0, 0x00, 0x00, 0, 0};
    const TileChainWalker looping(links, list, arrays, false, one_tile);
    // Doors 0 and 1 would alternate forever. The walk stops at six entries: 8 door bytes plus 16
    // weapon bytes make six records.
    EXPECT_EQ(collect(looping.walk(0, 0, 0)).size(), 6u);

    // An index beyond the array is yielded and ends the chain; 0xFFFF reads
    // as category 15, index 1023.
    arrays.arrays[0] = {0xFF, 0xFF, 0, 0};
    // (0xFFFF >> 10) & 0xF drops the word's top two bits. Category 15 holds no records here.
    const TileChainWalker beyond(links, list, arrays, false, one_tile);
    EXPECT_EQ(collect(beyond.walk(0, 0, 0)), (std::vector<ChainEntry>{{0, 0}, {1023, 15}}));

    // The byte order comes first. list holds {0, 0}, so either order reads 0.
    EXPECT_EQ(TileChainWalker::read_u16(true, list, 0), 0);
    EXPECT_EQ(TileChainWalker::read_u16(true, std::vector<std::uint8_t>{1, 2}, 0), 0x0102);
    EXPECT_EQ(TileChainWalker::read_u16(false, std::vector<std::uint8_t>{1, 2}, 0), 0x0201);
}

TEST(TileWalker, HeadIndexCountsOnlyTheTilesInTheList) {
    // A 2 x 3 map whose tile list holds 4 tiles: column 1 is cut after row 0.
    const std::vector<std::uint8_t> links = {0x05, 0x00, 0x09, 0x00};
    const std::vector<std::uint8_t> list(40, 0xFF);
    const vek_saves::RawRecordArrays arrays;
    // Tiles are stored column-major, at x * height + y: (0,0)=0x10, (0,1)=0x00, (0,2)=0x10,
    // (1,0)=0x10. (1,1) and (1,2) fall past the four bytes.
    const vek_dungeon::DungeonMapInfo info = {{{0x10, 0x00, 0x10, 0x10}, 2, 3, 0}};
    const TileChainWalker walker(links, list, arrays, false, info);
    // (0, 0) is the column's first object tile. (0, 2) gets 6, because (0, 1) has no 0x10 bit and
    // is not counted.
    EXPECT_EQ(walker.chain_head_index(0, 0, 0), 5u);
    EXPECT_EQ(walker.chain_head_index(0, 0, 2), 6u);
    // (1, 1) and (1, 2) count as holding nothing, so both share 10, one past (1, 0).
    EXPECT_EQ(walker.chain_head_index(0, 1, 0), 9u);
    EXPECT_EQ(walker.chain_head_index(0, 1, 1), 10u);
    EXPECT_EQ(walker.chain_head_index(0, 1, 2), 10u);
    // Tiles beyond the list hold no objects, whatever the list says.
    EXPECT_EQ(walker.head(0, 1, 2), TileChainWalker::end_marker);
    // (0, 2) is in the list, so slot 6 is read as stored: 0xFF, 0xFF gives 0xFFFF.
    EXPECT_EQ(walker.head(0, 0, 2), 0xFFFF);
}

// Two teleporter tiles that lead to each other, each list [teleporter, actuator 39, text].
std::vector<fx::StreamTile> pair(std::size_t m1, std::uint8_t x1, std::uint8_t y1, std::size_t m2,
                                 std::uint8_t x2, std::uint8_t y2) {
    // Builds one side of the pair. The teleporter's second word packs x into bits 0 to 4 and y
    // from bit 5. Its third word carries the destination map in the high byte. The type-39
    // actuator behind it is what makes the tile one of a pair.
    const auto tile = [](std::size_t m, std::uint8_t x, std::uint8_t y, std::size_t dm, std::uint8_t dx,
                         std::uint8_t dy) {
        fx::StreamTile t = stored_tile(
            m, x, y,
            {fx::teleporter(0, static_cast<std::uint16_t>(dy << 5 | dx), static_cast<std::uint16_t>(dm << 8)),
             fx::actuator(0, 39, 0x0005, 0), fx::text(0, 0x0100)});
        // The 9-bit value coded ahead of the type-39 actuator. 0x100 + x is at most 0x1FF for any
        // uint8 x, so it always fits.
        t.actuator_values = {static_cast<std::uint16_t>(0x100 + x)};
        return t;
    };
    // Each tile names the other, so the two entries describe one pair from both ends.
    return {tile(m1, x1, y1, m2, x2, y2), tile(m2, x2, y2, m1, x1, y1)};
}

fx::BuiltMap with_teleporters(std::size_t w, std::size_t h,
                              std::vector<std::pair<std::size_t, std::size_t>> at) {
    fx::BuiltMap m = fx::make_map(w, h);
    // Tiles are column-major, so (x, y) sits at x * h + y. 0xA0 reads as tile type 5 (0xA0 >> 5).
    for (const auto& [x, y] : at)
        m.tiles[x * h + y] = 0xA0;
    return m;
}

TEST(TeleporterPairs, WhichTileOfAPairCodesItsChain) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        // The first pair joins (0, 0) and (1, 1) of map 0. The second joins (1, 0) of map 0 with
        // map 1's single tile.
        auto tiles = pair(0, 0, 0, 0, 1, 1);
        const auto across = pair(0, 1, 0, 1, 0, 0);
        tiles.insert(tiles.end(), across.begin(), across.end());
        auto t = tile_save(
            release, {with_teleporters(2, 2, {{0, 0}, {1, 1}, {1, 0}}), with_teleporters(1, 1, {{0, 0}})},
            tiles);
        const auto walker = walker_of(t.b.save, t.b.map_info);
        // (0, 1) is not one of the pair tiles.
        EXPECT_TRUE(vek_saves::is_teleporter_detail_tile(walker, 0, 0, 0));
        EXPECT_FALSE(vek_saves::is_teleporter_detail_tile(walker, 0, 0, 1));
        // TeleporterDestination reads {map, x, y}: (0, 0) leads to (1, 1) of map 0.
        EXPECT_EQ(vek_saves::find_teleporter_detail(walker, 0, 0, 0),
                  (vek_saves::TeleporterDestination{0, 1, 1}));
        // Map 1's tile leads back to (1, 0) of map 0.
        EXPECT_EQ(vek_saves::find_teleporter_detail(walker, 1, 0, 0),
                  (vek_saves::TeleporterDestination{0, 1, 0}));

        auto full = t.b.save.decode_full(t.b.map_info, nullptr);
        ASSERT_TRUE(full) << full.error().message();
        const auto& chains = full->record_stream.tile_chains;
        // Every tile of every map gets an entry, whether or not it holds objects: four for map 0
        // and one for map 1.
        ASSERT_EQ(chains.size(), 5u);
        // Walk order: (0,0), (0,1), (1,0), (1,1) of map 0, then map 1.
        EXPECT_TRUE(chains[0].should_read_chain);
        // A teleporter tile with a partner codes no floor bits.
        EXPECT_FALSE(chains[0].floor_bits);
        // Retail reads the tile's three stored objects as fixed records; beta releases give six.
        EXPECT_EQ(chains[0].existing_chain_reads.size(), beta(release) ? 6u : 3u);
        // (1, 1) is the later tile of the first pair. Retail codes no chain for it, but beta still
        // does.
        EXPECT_EQ(chains[3].should_read_chain, !beta(release));
        EXPECT_TRUE(chains[2].should_read_chain);
        // Map 1's tile comes after its partner, (1, 0) of map 0, in walk order, so its chain is
        // not coded.
        EXPECT_FALSE(chains[4].should_read_chain);
        // The decoded stream matches what was written, and encoding from the fields gives back the
        // original file byte for byte.
        expect_stream(full->record_stream, t.sample.read);
        EXPECT_EQ(full->to_bytes_from_fields(t.b.map_info, nullptr).value(), t.b.file);
    }
}

TEST(TeleporterPairs, OnlyCertainRecordsHeadingATileNameItsPartner) {
    // A 1 x 2 map of two teleporter tiles. Tile (0, 1) holds teleporter 0
    // (to tile (0, 0)) and actuator 0 (type 39). Tile (0, 0) holds record 1
    // of the category under test, whose second word names (0, 1) and whose
    // third word's high byte map 0, then actuator 0.
    const std::vector<std::uint8_t> links = {0x00, 0x00};
    const vek_dungeon::DungeonMapInfo info = {{{0xB0, 0xB0}, 1, 2, 0}};
    // Little-endian words: link 0x0C00 to actuator 0, then destination word 0 for (0, 0), then map
    // word 0.
    const Bytes teleporter_to_0_0 = {0x00, 0x0C, 0x00, 0x00, 0x00, 0x00};
    // Link word 0xFFFE ends the chain, and byte 2 holds the actuator type, 39.
    const Bytes actuator_39 = {0xFE, 0xFF, 39, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Only these categories let a record heading the tile name its partner. All others give no
    // destination.
    const std::set<std::uint8_t> naming = {1, 3, 4, 9, 14};
    for (std::uint8_t category = 0; category < 16; ++category) {
        // Categories 11 to 13 are left out of the sweep.
        if (category >= 11 && category <= 13) continue;
        SCOPED_TRACE(static_cast<int>(category));
        // For category 1 or 3, the array keeps its teleporter or actuator as record 0 and is
        // padded out to three records.
        const std::size_t size = fx::record_sizes[category];
        vek_saves::RawRecordArrays arrays;
        arrays.arrays[1] = teleporter_to_0_0;
        arrays.arrays[3] = actuator_39;
        // Record 0 (the partner's, or filler), record 1 under test, record 2 filler.
        auto& array = arrays.arrays[category];
        array.resize(3 * size, 0);
        // Link 0x0C00 to actuator 0, then second word 0x0020 (x = 0, y = 1), then third word 0
        // (map 0). A record shorter than six bytes takes only the leading bytes.
        const Bytes head = {0x00, 0x0C, 0x20, 0x00, 0x00, 0x00};
        for (std::size_t i = 0; i < std::min<std::size_t>(size, head.size()); ++i)
            array[size + i] = head[i];
        // Object id = category << 10 | index. For example, category 9 gives 0x2401, stored low
        // byte first.
        const std::uint16_t head_id = static_cast<std::uint16_t>(category << 10 | 1);
        // Slot 0 heads tile (0, 0) with the record under test. Slot 1, 0x0400, heads tile (0, 1)
        // with teleporter 0.
        const Bytes list = {static_cast<std::uint8_t>(head_id), static_cast<std::uint8_t>(head_id >> 8), 0x00,
                            0x04};
        const TileChainWalker walker(links, list, arrays, false, info);
        // Whatever heads (0, 0), the tile counts as a detail tile; only the destination found
        // depends on the category.
        ASSERT_TRUE(vek_saves::is_teleporter_detail_tile(walker, 0, 0, 0));
        const auto to = vek_saves::find_teleporter_detail(walker, 0, 0, 0);
        if (naming.count(category) != 0) {
            EXPECT_EQ(to, (vek_saves::TeleporterDestination{0, 0, 1}));
        } else {
            EXPECT_FALSE(to);
        }
    }

    // A teleporter heading the tile whose record the array holds only in
    // part (its first four bytes) names nothing.
    vek_saves::RawRecordArrays cut;
    // Teleporter 0 is whole (six bytes). Teleporter 1 has only its link 0x0C00 and its destination
    // word 0x0020, with no map word.
    cut.arrays[1] = {0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x20, 0x00};
    cut.arrays[3] = actuator_39;
    // Slot 0, 0x0401, heads tile (0, 0) with the cut teleporter 1. Slot 1 heads (0, 1) with
    // teleporter 0.
    const Bytes list = {0x01, 0x04, 0x00, 0x04};
    const TileChainWalker walker(links, list, cut, false, info);
    ASSERT_TRUE(vek_saves::is_teleporter_detail_tile(walker, 0, 0, 0));
    EXPECT_FALSE(vek_saves::find_teleporter_detail(walker, 0, 0, 0));
}

TEST(TileCoder, ActuatorsOfCertainTypesCodeAValueAheadOfTheirBody) {
    // One floor tile holding actuator 0 of each type in turn, over a stream
    // of zero bits: a value (9 bits) before the body (2 bits) and the empty
    // chain (1 bit) for the listed types only.
    const std::set<std::uint8_t> with_value = {27, 29, 39, 44, 45, 48, 50, 65};
    const std::vector<std::uint8_t> links = {0x00, 0x00};
    // 0x0C00 heads the tile with actuator 0 of category 3.
    const std::vector<std::uint8_t> list = {0x00, 0x0C};
    // 0x30 is tile type 1 holding objects. That type codes no floor bits, so the bit count depends
    // on the actuator alone.
    const vek_dungeon::DungeonMapInfo info = {{{0x30}, 1, 1, 0}};
    const Bytes zeros(4, 0);
    for (unsigned type = 0; type < 256; ++type) {
        SCOPED_TRACE(type);
        vek_saves::RawRecordArrays arrays;
        // Link 0xFFFE leaves this actuator alone in the chain; the type under test sits in byte 2.
        arrays.arrays[3] = {0xFE, 0xFF, static_cast<std::uint8_t>(type), 0x00, 0x00, 0x00, 0x00, 0x00};
        const TileChainWalker walker(links, list, arrays, false, info);
        // Four zero bytes are more than the longest case reads.
        vek_saves::SuppressionDecoder reader(zeros);
        vek_saves::CheckcodeDecoder dec(reader, false, false);
        const auto chains = vek_saves::decode_tile_chains(dec, walker, info).value();
        ASSERT_EQ(chains.at(0).existing_chain_reads.size(), 1u);
        // The listed types are matched on the low seven bits, so 27 | 0x80 codes a value too.
        const bool coded = with_value.count(static_cast<std::uint8_t>(type & 0x7F)) != 0;
        EXPECT_EQ(chains[0].existing_chain_reads[0].actuator_extra.has_value(), coded);
        // 9 + 2 + 1 = 12 bits with the value, and 2 + 1 = 3 without it.
        EXPECT_EQ(reader.bit_position(), coded ? 12u : 3u);
    }
}

TEST(TileCoder, FloorBitsAndFixedRecordsByTileType) {
    // Door (3 floor bits), pit (1), trick wall (1), lone teleporter (1), wall (none).
    std::vector<std::uint8_t> types = {0x80, 0x40, 0xC0, 0xA0, 0x00};
    std::vector<fx::StreamTile> tiles;
    for (std::uint8_t y = 0; y < 5; ++y) {
        fx::StreamTile t = stored_tile(0, 0, y, {});
        // Every bit is set, so each type's mask shows in what reads back.
        t.floor_bits = 0xFF;
        tiles.push_back(t);
    }
    // [door, weapon, actuator]: only the door is a fixed record. Actuators
    // of type 29 code 9 bits ahead of their body, type 28 none.
    tiles[0].stored = {fx::door(0, 0x3E00), fx::weapon(0, 1), fx::actuator(0, 29, 5, 0)};
    tiles[1].stored = {fx::actuator(0, 29, 5, 0), fx::actuator(0, 28, 5, 0)};
    // The value for the type-29 actuator; 0x155 fits in 9 bits.
    tiles[1].actuator_values = {0x155};
    // One column of five rows, so tile y takes types[y].
    auto t = tile_save(fx::Release::DosRetail, {fx::make_map(1, 5, types)}, tiles);
    auto full = t.b.save.decode_full(t.b.map_info, nullptr).value();
    const auto& chains = full.record_stream.tile_chains;
    // 0xFF read back through each type's mask: door 0x07, pit 0x08, trick wall 0x04, and a
    // teleporter without a partner 0x08.
    EXPECT_EQ(chains[0].floor_bits, 0x07);
    EXPECT_EQ(chains[1].floor_bits, 0x08);
    EXPECT_EQ(chains[2].floor_bits, 0x04);
    EXPECT_EQ(chains[3].floor_bits, 0x08);
    EXPECT_FALSE(chains[4].floor_bits);
    ASSERT_EQ(chains[0].existing_chain_reads.size(), 1u);
    // 0x3E00 stored low byte first appears as 0x00, 0x3E in bytes 2 and 3.
    EXPECT_EQ(chains[0].existing_chain_reads[0].body, (Bytes{0, 0, 0, 0x3E}));
    ASSERT_EQ(chains[1].existing_chain_reads.size(), 2u);
    EXPECT_EQ(chains[1].existing_chain_reads[0].actuator_extra, 0x155);
    // Type 28 codes no value, so none reads back.
    EXPECT_FALSE(chains[1].existing_chain_reads[1].actuator_extra);
    EXPECT_EQ(chains[1].existing_chain_reads[1].body, (Bytes{0, 0, 0, 0, 5, 0, 0, 0}));
    expect_stream(full.record_stream, t.sample.read);
}

TEST(TileCoder, TileListsShorterThanTheirMapsAndZeroSizedMaps) {
    auto t = tile_save(fx::Release::DosRetail, {fx::make_map(2, 2)}, {});
    const auto walker = walker_of(t.b.save, t.b.map_info);
    auto info = t.b.map_info;
    // Only three tile types for a 2 x 2 map: the decoder and the encoder both refuse, with the
    // same message.
    info[0].tiles.resize(3);
    const std::vector<std::uint8_t> bytes(8, 0);
    vek_saves::SuppressionDecoder reader(bytes);
    vek_saves::CheckcodeDecoder dec(reader, false, false);
    EXPECT_EQ(vek_saves::decode_tile_chains(dec, walker, info).error().message(),
              "source buffer too short: need 4 bytes, got 3");
    vek_saves::SuppressionEncoder bits;
    vek_saves::CheckcodeEncoder enc(bits, false, false);
    // Four entries in column-major walk order: (0,0), (0,1), (1,0), (1,1).
    std::vector<vek_saves::TileChain> entries(4);
    for (std::uint16_t i = 0; i < 4; ++i) {
        entries[i].tile_x = i / 2;
        entries[i].tile_y = i % 2;
    }
    EXPECT_EQ(vek_saves::encode_tile_chains(enc, walker, entries, info).error().message(),
              "source buffer too short: need 4 bytes, got 3");

    // A map of width 0 has no tiles, so decoding yields no entries.
    info[0].width = 0;
    vek_saves::SuppressionDecoder again(bytes);
    vek_saves::CheckcodeDecoder none(again, false, false);
    EXPECT_TRUE(vek_saves::decode_tile_chains(none, walker, info).value().empty());
}

TEST(TileCoder, EntryCountsAndRefusals) {
    // The door tile holds door 0 and a type-29 actuator as its two fixed records, with one weapon
    // appended after them.
    fx::StreamTile door = stored_tile(0, 0, 0, {fx::door(0, 0x3E00), fx::actuator(0, 29, 5, 0)});
    fx::CodedObject weapon;
    weapon.type = 5;
    weapon.record = fx::record_bytes(5, 9, fx::Release::DosRetail);
    door.appended = {weapon};
    // Column-major tile types: (0,0) door 4, (0,1) floor 1, (1,0) lone teleporter 5, (1,1) wall 0.
    auto t = tile_save(fx::Release::DosRetail, {fx::make_map(2, 2, {0x80, 0x20, 0xA0, 0x00})}, {door});
    const auto decoded = t.b.save.decode_full(t.b.map_info, nullptr).value();
    // Re-encodes a fresh copy of the decoded save with one edit to its tile chains. It returns the
    // encoder's message, or "written" on success.
    const auto refused = [&](auto edit) {
        auto full = decoded;
        edit(full.record_stream.tile_chains);
        auto r = full.to_bytes_from_fields(t.b.map_info, nullptr);
        return r ? std::string("written") : r.error().message();
    };
    // With no edit, the decoded fields write back.
    EXPECT_EQ(refused([](auto&) {}), "written");
    const struct {
        const char* name;
        std::function<void(std::vector<vek_saves::TileChain>&)> edit;
        std::string error;
    } cases[] = {
        {"one entry fewer", [](auto& c) { c.pop_back(); }, "source buffer too short: need 4 bytes, got 3"},
        {"one entry more", [](auto& c) { c.push_back(c.back()); },
         "source buffer too short: need 4 bytes, got 5"},
        {"a fixed record fewer", [](auto& c) { c[0].existing_chain_reads.pop_back(); },
         "source buffer too short: need 2 bytes, got 1"},
        {"a fixed record more",
         [](auto& c) { c[0].existing_chain_reads.push_back(c[0].existing_chain_reads[0]); },
         "cannot encode `tile_chains[0].existing_chain_reads`: 3 fixed records where the tile's stored "
         "object "
         "list heads with 2; the rest would be lost"},
        {"moved entry", [](auto& c) { c[1].tile_y = 0; },
         "cannot encode `tile_chains[1].tile_y`: 0 where the entry stands for tile (0, 1) of map 0 in walk "
         "order"},
        {"door state too wide", [](auto& c) { c[0].floor_bits = 0x0F; },
         "cannot encode `tile_chains[0].floor_bits`: 0x0f holds bits outside 0x07, the floor bits a tile of "
         "type 4 codes"},
        {"door state absent", [](auto& c) { c[0].floor_bits.reset(); },
         "cannot encode `tile_chains[0].floor_bits`: absent, but tile (0, 0) of map 0, of type 4, "
         "codes floor bits through 0x07; they would read back as 0x00"},
        {"floor bits on a floor", [](auto& c) { c[1].floor_bits = 1; },
         "cannot encode `tile_chains[1].floor_bits`: 0x01 is set, but a tile of type 1 codes no floor bits"},
        {"chain flag off", [](auto& c) { c[3].should_read_chain = false; },
         "cannot encode `tile_chains[3].should_read_chain`: false, but the tile is not the later tile of a "
         "teleporter pair, so its chain is coded"},
        {"fixed record of another category", [](auto& c) { c[0].existing_chain_reads[0].rec_type = 2; },
         "cannot encode `tile_chains[0].existing_chain_reads[0].rec_type`: 2 where the tile's stored object "
         "list "
         "holds a record of category 0"},
        {"actuator value missing", [](auto& c) { c[0].existing_chain_reads[1].actuator_extra.reset(); },
         "cannot encode `tile_chains[0].existing_chain_reads[1].actuator_extra`: absent, but the stored "
         "actuator's type codes a 9-bit value"},
        {"actuator value on a door", [](auto& c) { c[0].existing_chain_reads[0].actuator_extra = 1; },
         "cannot encode `tile_chains[0].existing_chain_reads[0].actuator_extra`: 1 is set, but this record "
         "codes "
         "no actuator value; it would read back as absent"},
        {"actuator value too wide", [](auto& c) { c[0].existing_chain_reads[1].actuator_extra = 512; },
         "cannot encode `tile_chains[0].existing_chain_reads[1].actuator_extra`: 512 is wider than its 9 "
         "coded "
         "bits (at most 511)"},
        {"long body", [](auto& c) { c[0].existing_chain_reads[0].body.push_back(0); },
         "cannot encode `tile_chains[0].existing_chain_reads[0].body`: 5 bytes where a record of category 0 "
         "holds 4; the rest would be lost"},
        {"short body", [](auto& c) { c[0].existing_chain_reads[0].body.pop_back(); },
         "source buffer too short: need 4 bytes, got 3"},
        // Bits that no mask codes are not written, so they would not read back.
        {"uncoded bits of a fixed record", [](auto& c) { c[0].existing_chain_reads[0].body[0] = 0xFF; },
         "cannot encode `tile_chains[0].existing_chain_reads[0].body[0]`: tile (0, 0) of map 0 would read "
         "back otherwise from the written save: 0xff reads back as 0x00"},
        {"uncoded bits of an appended record",
         [](auto& c) { c[0].appended_records.records[0].data[0] = 0x34; },
         "cannot encode `tile_chains[0].appended_records.records[0].data[0]`: tile (0, 0) of map 0 would "
         "read back otherwise from the written save: 0x34 reads back as 0x00"},
        {"appended record", [](auto& c) { c[2].appended_records.records.push_back({}); },
         "missing required record field `index_offset` during encode"},
    };
    // Each case starts from the same decoded copy, so the edits never stack.
    for (const auto& c : cases)
        EXPECT_EQ(refused(c.edit), c.error) << c.name;
}

TEST(TileCoder, TeleporterPairEntriesMustFollowTheGeometry) {
    // The single tiles of map 0 and map 1 form one pair, and map 1's comes later in walk order.
    auto t = tile_save(fx::Release::DosRetail,
                       {with_teleporters(1, 1, {{0, 0}}), with_teleporters(1, 1, {{0, 0}})},
                       pair(0, 0, 0, 1, 0, 0));
    const auto decoded = t.b.save.decode_full(t.b.map_info, nullptr).value();
    // The later tile's chain is not coded; each edit below contradicts that.
    ASSERT_FALSE(decoded.record_stream.tile_chains[1].should_read_chain);
    const auto refused = [&](auto edit) {
        auto full = decoded;
        edit(full.record_stream.tile_chains);
        return full.to_bytes_from_fields(t.b.map_info, nullptr).error().message();
    };
    EXPECT_EQ(refused([](auto& c) { c[1].should_read_chain = true; }),
              "cannot encode `tile_chains[1].should_read_chain`: true, but the tile is the later tile of a "
              "teleporter pair, whose chain is not coded");
    EXPECT_EQ(
        refused([](auto& c) { c[1].appended_records.records.push_back({}); }),
        "cannot encode `tile_chains[1].appended_records`: 1 records for the later tile of a teleporter pair, "
        "which codes no chain; they would be lost");
    EXPECT_EQ(
        refused([](auto& c) { c[0].floor_bits = 8; }),
        "cannot encode `tile_chains[0].floor_bits`: 0x08 is set, but a tile of type 5 in a teleporter pair "
        "codes no floor bits");

    // Once the stored object lists no longer make the two tiles a pair (here
    // their actuators lose type 39), both code floor bits again: the first
    // tile's entry, decoded without them, no longer fits.
    auto unpaired = decoded;
    // Byte 2 of each 8-byte actuator record holds its type. Zeroing it in every record removes the
    // type 39 that made the pair.
    auto& actuators = unpaired.save.raw_record_arrays.arrays[3];
    for (std::size_t at = 2; at < actuators.size(); at += 8)
        actuators[at] = 0;
    // Tile (0, 0) was decoded as paired, so its floor bits are absent. Unpaired, a type-5 tile
    // codes them through 0x08.
    EXPECT_EQ(
        unpaired.to_bytes_from_fields(t.b.map_info, nullptr).error().message(),
        "cannot encode `tile_chains[0].floor_bits`: absent, but tile (0, 0) of map 0, of type 5 with no "
        "teleporter partner, codes floor bits through 0x08; they would read back as 0x00");
}

// A retail save of the given dungeon with a stream of zero bits behind its head.
Built zero_stream_save(const fx::DungeonBuilder& d) {
    fx::SaveBuilder s = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    s.dungeon = d;
    // 400 zero bytes give the decoder a stream to read.
    s.tail.assign(400, 0);
    return built(s);
}

// Every tile of a 32 x 32 map heads the same chain of 1000 teleporters,
// which code no bits: followed for each tile they would make a million
// entries out of a few kilobytes.
fx::DungeonBuilder one_chain_under_every_tile() {
    fx::DungeonBuilder d;
    // Every tile byte is 0x30: type 1, holding objects.
    d.add(fx::make_map(32, 32, std::vector<std::uint8_t>(1024, 0x30)));
    // Teleporter i links to 0x0400 | (i + 1), teleporter i + 1 of category 1. The last one ends
    // with 0xFFFE.
    for (std::uint16_t i = 0; i < 1000; ++i)
        d.add(fx::teleporter(i + 1 < 1000 ? static_cast<std::uint16_t>(0x0400 | (i + 1)) : 0xFFFE, 0, 0));
    // Every tile's list slot is 0x0400, teleporter 0, so all 1024 tiles head the same chain.
    d.object_list = std::vector<std::uint16_t>(1024, 0x0400);
    return d;
}

// Every tile of a 32 x 32 map is a teleporter whose chain (a teleporter to
// the one tile of map 0, a weapon, 1000 doors and an actuator of type 39)
// makes it the later tile of a pair with that tile: such tiles code no bits,
// but each walks the 1000 doors twice to find that out.
fx::DungeonBuilder later_pair_tiles_on_one_long_chain() {
    fx::DungeonBuilder d;
    // Map 0's one teleporter tile, the partner that every tile of map 1 names.
    d.add(fx::make_map(1, 1, {0xB0}));
    d.add(fx::make_map(32, 32, std::vector<std::uint8_t>(1024, 0xB0)));
    // Teleporter 0 links through 0x1400 to weapon 0 of category 5. Its zero destination words name
    // (0, 0) of map 0.
    d.add(fx::teleporter(0x1400, 0, 0));
    // Weapon 0's link 0x0000 leads to door 0.
    d.add(fx::weapon(0x0000, 0));
    for (std::uint16_t i = 0; i < 1000; ++i)
        d.add(fx::door(i + 1 < 1000 ? static_cast<std::uint16_t>(i + 1) : 0x0C00, 0));
    // The type-39 actuator that makes each tile one of a pair; its 0xFFFE ends the chain.
    d.add(fx::actuator(0xFFFE, 39, 0, 0));
    // 1025 slots, one per tile of both maps, all heading teleporter 0.
    d.object_list = std::vector<std::uint16_t>(1025, 0x0400);
    return d;
}

TEST(TileCoder, SharedChainsStopWithinALinearBudget) {
    const struct {
        const char* name;
        fx::DungeonBuilder dungeon;
        std::uint64_t budget;
    } cases[] = {
        // 16 x (1000 records + 1024 tiles) + 65536.
        {"one chain under every tile", one_chain_under_every_tile(), 97920},
        // 16 x (1003 records + 1025 tiles) + 65536.
        {"later tiles of pairs", later_pair_tiles_on_one_long_chain(), 97984},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = zero_stream_save(c.dungeon);
        const std::string error = fmt::format("the object chains of the save's tiles take more than {} "
                                              "steps to follow; their object lists are shared or loop",
                                              c.budget);
        auto full = b.save.decode_full(b.map_info, nullptr);
        ASSERT_TRUE(full);
        // Without an archive, the decode still succeeds. The record stream stops at the tile
        // chains and keeps the overrun as its gap.
        EXPECT_EQ(full->record_stream_state, vek_saves::RecordStreamState::Partial);
        ASSERT_TRUE(full->record_stream_gap);
        EXPECT_EQ(full->record_stream_gap->step, "tile chains");
        EXPECT_EQ(full->record_stream_gap->error.message(), error);
        const Bytes archive_bytes = archive_for({});
        const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
        // Given an archive, the same overrun fails the whole decode with the same message.
        auto failed = b.save.decode_full(b.map_info, &archive);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), error);
    }
}

} // namespace
