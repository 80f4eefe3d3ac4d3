// Objects on tiles: appending to and unlinking from a tile's chain in the
// record stream and the object index at once, loose items and creatures,
// each edit written, read back and its linkage checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "edit_support.h"

namespace {

using namespace edit_test;
using vek_saves::EditFault;

// A tile whose stored list is `stored`, its objects after the leading fixed
// records coded in full.
fx::StreamTile tile_of(fx::Release release, std::size_t map, std::uint8_t x, std::uint8_t y,
                       std::vector<fx::BuiltRecord> stored) {
    fx::StreamTile t = stored_tile(map, x, y, stored);
    bool fixed = true;
    for (const auto& record : stored) {
        fixed = fixed && record.category <= 3;
        if (!fixed)
            t.appended.push_back(coded(record, release, static_cast<std::uint8_t>(t.appended.size() + 1)));
    }
    return t;
}

// Map 0 is 3 x 3, map 1 2 x 2 (floor tiles). Tile (0, 0, 1) holds a weapon;
// (0, 1, 0) an actuator, a weapon and a misc item; (1, 1, 1) a misc item.
// Behind the three chain heads of obj_list stand `fillers` fillers.
Edited tile_save(fx::Release release, std::size_t fillers = 1) {
    return decoded(
        stream_save(release, {fx::make_map(3, 3), fx::make_map(2, 2)},
                    {tile_of(release, 0, 0, 1, {fx::weapon(0, 0x0101)}),
                     tile_of(release, 0, 1, 0,
                             {fx::actuator(0, 28, 0x0005, 0), fx::weapon(0, 0x0202), fx::misc(0, 0x0303)}),
                     tile_of(release, 1, 1, 1, {fx::misc(0, 0x0404)})}),
        fillers);
}

TEST(ObjectPlace, AddingToAnEmptyTileHeadsItsChainAndRemovingItRestoresTheIndex) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = tile_save(release);
        auto& full = e.full;
        const bool big = full.save.big_endian;
        const vek_saves::SaveFile before = full.save;
        const auto slot = full.add_object(e.b.map_info, 0, 2, 0, 3, weapon(0x1C42));
        ASSERT_TRUE(slot) << slot.error().message();
        EXPECT_EQ(*slot, 0u);

        // Weapon 2 in quadrant 3 heads the chain of (2, 0), the third tile
        // with objects, in place of the filler; the later columns start one on.
        const std::uint16_t oid = 3 << 14 | 5 << 10 | 2;
        std::vector<std::uint16_t> heads = words_of(before.obj_list, big);
        EXPECT_EQ(heads.back(), vek_saves::OBJECT_NULL);
        heads.insert(heads.begin() + 2, oid);
        heads.pop_back();
        EXPECT_EQ(words_of(full.save.obj_list, big), heads);
        EXPECT_EQ(words_of(full.save.obj_link_arrays, big), (std::vector<std::uint16_t>{0, 1, 2, 3, 3}));
        const std::size_t tile_at = e.b.map_info[0].map_offset + 2 * 3 + 0;
        EXPECT_EQ(full.save.map_data[tile_at], before.map_data[tile_at] | 0x10);
        EXPECT_EQ(vek_saves::read_record_next_oid(full.save.raw_record_arrays, 5, 2, big), 0xFFFE);
        const auto listed = full.tile_objects(e.b.map_info, 0, 2, 0).value();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].oid, oid);
        EXPECT_EQ(listed[0].object, DungeonObject(weapon(0x1C42)));
        expect_reads_back(full, e.b.map_info);

        // Removing it gives back the index and the stored bit stream; the
        // unlinked record stays in its array.
        EXPECT_EQ(full.remove_object(e.b.map_info, 0, 2, 0, 0).value(), DungeonObject(weapon(0x1C42)));
        EXPECT_EQ(full.save.obj_list, before.obj_list);
        EXPECT_EQ(full.save.obj_link_arrays, before.obj_link_arrays);
        EXPECT_EQ(full.save.map_data, before.map_data);
        EXPECT_EQ(full.save.raw_record_arrays.arrays[5].size(),
                  before.raw_record_arrays.arrays[5].size() + 4);
        expect_reads_back(full, e.b.map_info);
        EXPECT_EQ(written_stream(full, e.b.map_info), e.b.save.stored_stream());
    }
}

// An object taken from a dungeon file links to the next object of its
// list, and a chest to the first object it holds; the record stream codes
// neither: the added record holds 0 there, as it reads back.
TEST(ObjectPlace, AnAddedObjectKeepsNoLinks) {
    vek_dungeon::Weapon linked_weapon = weapon(0x1C42);
    linked_weapon.next_oid = 0xFFFE;
    vek_dungeon::Chest linked_chest = chest(0x6000);
    linked_chest.next_oid = 0x1402;
    linked_chest.next_contained_oid = 0x2403;
    const std::pair<DungeonObject, DungeonObject> objects[] = {{linked_weapon, weapon(0x1C42)},
                                                               {linked_chest, chest(0x6000)}};
    for (const auto release : releases) {
        for (const auto& [linked, unlinked] : objects) {
            SCOPED_TRACE(static_cast<int>(release));
            Edited e = tile_save(release);
            auto& full = e.full;
            const auto slot = full.add_object(e.b.map_info, 0, 2, 0, 3, linked);
            ASSERT_TRUE(slot) << slot.error().message();
            EXPECT_EQ(full.tile_objects(e.b.map_info, 0, 2, 0).value().at(0).object, unlinked);
            expect_reads_back(full, e.b.map_info);
        }
    }
}

TEST(ObjectPlace, WithoutAFillerTheObjectListGrowsAndRemovingLeavesOneBehind) {
    Edited e = tile_save(fx::Release::DosRetail, 0);
    const auto heads = e.full.save.obj_list.size();
    ASSERT_TRUE(e.full.add_object(e.b.map_info, 1, 0, 0, 0, potion(0x1234)));
    EXPECT_EQ(e.full.save.obj_list.size(), heads + 2);
    expect_reads_back(e.full, e.b.map_info);
    ASSERT_TRUE(e.full.remove_object(e.b.map_info, 1, 0, 0, 0));
    EXPECT_EQ(words_of(e.full.save.obj_list, false).back(), vek_saves::OBJECT_NULL);
    EXPECT_EQ(e.full.save.obj_list.size(), heads + 2);
    expect_reads_back(e.full, e.b.map_info);
    EXPECT_EQ(written_stream(e.full, e.b.map_info), e.b.save.stored_stream());
}

TEST(ObjectPlace, AddingToATileWithObjectsLinksBehindItsLastObject) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = tile_save(release);
        auto& full = e.full;
        const bool big = full.save.big_endian;
        const vek_saves::SaveFile before = full.save;
        // (1, 0): [actuator, weapon 1, misc 0].
        ASSERT_EQ(full.add_object(e.b.map_info, 0, 1, 0, 2, chest(0x6000)).value(), 2u);
        EXPECT_EQ(full.save.obj_list, before.obj_list);
        EXPECT_EQ(full.save.obj_link_arrays, before.obj_link_arrays);
        EXPECT_EQ(full.save.map_data, before.map_data);
        const std::uint16_t chest_oid = 2 << 14 | 9 << 10 | 0;
        EXPECT_EQ(vek_saves::read_record_next_oid(full.save.raw_record_arrays, 10, 0, big), chest_oid);
        EXPECT_EQ(full.record_stream.tile_chains[3].appended_records.records.back().chest_class, 0);
        expect_reads_back(full, e.b.map_info);

        // The listing numbers the items by slot, each with its id.
        const auto listed = full.tile_objects(e.b.map_info, 0, 1, 0).value();
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[0].oid, 1 << 14 | 5 << 10 | 1);
        EXPECT_EQ(listed[1].oid, 2 << 14 | 10 << 10 | 0);
        EXPECT_EQ(listed[2].oid, chest_oid);
        EXPECT_EQ(listed[2].object, DungeonObject(chest(0x6000)));
    }
}

TEST(ObjectPlace, UnlinkingTheFirstAppendedObjectPointsTheFixedRecordAtTheNext) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = tile_save(release);
        auto& full = e.full;
        const bool big = full.save.big_endian;
        const vek_saves::SaveFile before = full.save;
        ASSERT_TRUE(full.remove_object(e.b.map_info, 0, 1, 0, 0));
        // The actuator now leads to misc 0; obj_list keeps its head.
        EXPECT_EQ(vek_saves::read_record_next_oid(full.save.raw_record_arrays, 3, 0, big), 10 << 10);
        EXPECT_EQ(full.save.obj_list, before.obj_list);
        expect_reads_back(full, e.b.map_info);
        EXPECT_EQ(full.tile_objects(e.b.map_info, 0, 1, 0).value()[0].oid, 2 << 14 | 10 << 10);

        // Unlinking a chain's head sets the tile's head to the next object.
        ASSERT_TRUE(full.add_object(e.b.map_info, 0, 0, 1, 1, potion(0x0F0F)));
        ASSERT_TRUE(full.remove_object(e.b.map_info, 0, 0, 1, 0));
        EXPECT_EQ(words_of(full.save.obj_list, big)[0], 1 << 14 | 8 << 10);
        expect_reads_back(full, e.b.map_info);
    }
}

TEST(ObjectPlace, ATileWhoseHeadIsTheEndMarkerGetsNoSecondHead) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        // Tile (0, 2) holds objects by its bit, its head the end marker.
        fx::BuiltMap map = fx::make_map(2, 3);
        map.tiles[2] |= 0x10;
        Edited e = decoded(stream_save(release, {map}, {tile_of(release, 0, 1, 0, {fx::weapon(0, 1)})}), 1);
        auto& full = e.full;
        const bool big = full.save.big_endian;
        ASSERT_EQ(words_of(full.save.obj_list, big), (std::vector<std::uint16_t>{0xFFFE, 5 << 10, 0xFFFF}));
        const vek_saves::SaveFile before = full.save;
        auto slot = full.add_object(e.b.map_info, 0, 0, 2, 0, misc(0x00AA));
        ASSERT_TRUE(slot) << slot.error().message();
        EXPECT_EQ(words_of(full.save.obj_list, big), (std::vector<std::uint16_t>{10 << 10, 5 << 10, 0xFFFF}));
        EXPECT_EQ(full.save.obj_link_arrays, before.obj_link_arrays);
        EXPECT_EQ(full.save.map_data, before.map_data);
        expect_reads_back(full, e.b.map_info);
    }
}

TEST(ObjectPlace, TileObjectsListsOnlyLooseItemsThatDecodeByTheirSlots) {
    const auto release = fx::Release::MacRetail;
    fx::StreamTile tile = stored_tile(0, 0, 0, {});
    fx::CodedObject creature;
    creature.type = 4;
    creature.record = fx::record_bytes(4, 1, release);
    fx::CodedObject cloud;
    cloud.type = 15;
    cloud.record = fx::record_bytes(15, 2, release);
    tile.appended = {creature, coded(fx::scroll(0, 0x0102), release), cloud,
                     coded(fx::clothes(0, 0x0304), release), coded(fx::potion(0, 0x0506), release)};
    Edited e = decoded(stream_save(release, {fx::make_map(1, 1)}, {tile}));
    auto& records = e.full.record_stream.tile_chains[0].appended_records.records;
    records[4].data.resize(3);
    const auto listed = e.full.tile_objects(e.b.map_info, 0, 0, 0).value();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].slot, 1u);
    EXPECT_EQ(listed[1].slot, 3u);
    EXPECT_TRUE(std::holds_alternative<vek_dungeon::Clothes>(listed[1].object));
    // The chain holds no stored records for these: their ids are 0.
    EXPECT_EQ(listed[0].oid, 0);
}

TEST(ObjectPlace, TileObjectsBeyondTheStoredChainHaveNoId) {
    const auto release = fx::Release::DosRetail;
    // The stored chain holds a door and a weapon; the stream codes a potion behind the weapon too.
    fx::StreamTile tile = stored_tile(0, 0, 0, {fx::door(0, 0x0E00), fx::weapon(0, 0x0101)});
    tile.appended = {coded(tile.stored[1], release, 1), coded(fx::potion(0, 0x0202), release, 2)};
    Edited e = decoded(stream_save(release, {fx::make_map(1, 1)}, {tile}));
    const auto listed = e.full.tile_objects(e.b.map_info, 0, 0, 0).value();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].oid, 1 << 14 | 5 << 10);
    EXPECT_EQ(listed[1].slot, 1u);
    EXPECT_EQ(listed[1].oid, 0);
    EXPECT_EQ(listed[1].object, DungeonObject(potion(0x0202)));
}

TEST(ObjectPlace, ATileWhoseBytesTheSaveDoesNotHoldGetsNoNewHead) {
    Edited e = tile_save(fx::Release::MacRetail);
    // Map 1's tile list is longer than 2 x 2: its tiles are the map information's, not the save's.
    vek_dungeon::DungeonMapInfo info = e.b.map_info;
    info[1].tiles.push_back(0x20);
    const vek_saves::SaveFileFull before = e.full;
    EXPECT_EQ(e.full.add_object(info, 1, 0, 0, 0, potion(1)).error().message(),
              "record stream unavailable: decode_full did not complete");
    EXPECT_EQ(e.full.save, before.save);
    EXPECT_EQ(e.full.record_stream, before.record_stream);
    // Behind an object the tile has already, the new one is linked.
    EXPECT_EQ(e.full.add_object(info, 1, 1, 1, 0, potion(1)).value(), 1u);
}

TEST(ObjectPlace, SpawnedCreaturesCarryTheirSpeciesAndLeaveWithTheirPossessions) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = tile_save(release);
        auto& full = e.full;
        const auto file_stream = e.b.save.stored_stream();
        ASSERT_EQ(full.spawn_creature(e.b.map_info, 1, 0, 1, 2, 0x85, creature_template()).value(), 0u);
        const auto& record = full.record_stream.tile_chains[3 * 3 + 1].appended_records.records[0];
        EXPECT_EQ(record.ai_spec_flags, 5);
        EXPECT_FALSE(record.index_offset);
        vek_dungeon::Creature want = creature_template();
        EXPECT_EQ(record.decode_object(full.save.big_endian), DungeonObject(want));
        expect_reads_back(full, e.b.map_info);

        ASSERT_EQ(full.add_to_creature(e.b.map_info, nullptr, 1, 0, 1, 0, 1, misc(0x4011)).value(), 0u);
        ASSERT_EQ(full.add_to_creature(e.b.map_info, nullptr, 1, 0, 1, 0, 2, weapon(0x0021)).value(), 1u);
        expect_reads_back(full, e.b.map_info);

        const auto [creature, possessions] = full.despawn_creature(e.b.map_info, 1, 0, 1, 0).value();
        EXPECT_EQ(creature, want);
        EXPECT_EQ(possessions, (std::vector<DungeonObject>{misc(0x4011), weapon(0x0021)}));
        expect_reads_back(full, e.b.map_info);
        EXPECT_EQ(written_stream(full, e.b.map_info), file_stream);
    }
}

// ---- errors -----------------------------------------------------------------

TEST(ObjectPlaceErrors, EachCheckFailsBeforeAnythingChanges) {
    using Full = vek_saves::SaveFileFull;
    using Info = vek_dungeon::DungeonMapInfo;
    const auto append = [](std::size_t map, std::uint16_t x, std::uint16_t y, std::uint8_t q,
                           std::uint8_t category) {
        return [=](Full& f, const Info& info) -> std::optional<std::string> {
            vek_saves::CheckcodeRecord record;
            record.rec_type = category;
            return message_of(f.append_dynamic_record(info, map, x, y, q, category, record));
        };
    };
    const auto add = [](std::size_t map, std::uint16_t x, std::uint16_t y, std::uint8_t q, DungeonObject o) {
        return [=](Full& f, const Info& info) { return message_of(f.add_object(info, map, x, y, q, o)); };
    };
    const auto remove = [](std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot) {
        return [=](Full& f, const Info& info) { return message_of(f.remove_object(info, map, x, y, slot)); };
    };
    const auto spawn = [](std::size_t map, std::uint16_t x, std::uint16_t y, std::uint8_t q) {
        return [=](Full& f, const Info& info) {
            return message_of(f.spawn_creature(info, map, x, y, q, 3, creature_template()));
        };
    };
    const auto despawn = [](std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot) {
        return
            [=](Full& f, const Info& info) { return message_of(f.despawn_creature(info, map, x, y, slot)); };
    };
    const auto unlink = [](std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot) {
        return [=](Full& f, const Info& info) {
            return message_of(f.unlink_dynamic_record(info, map, x, y, slot));
        };
    };
    const auto query = [](std::size_t map, std::uint16_t x, std::uint16_t y) {
        return [=](Full& f, const Info& info) { return message_of(f.tile_objects(info, map, x, y)); };
    };
    const auto nothing = [](Full&) {};
    const auto no_stream = [](Full& f) { f.record_stream.tile_chains.clear(); };
    const auto closed = [](Full& f) { f.record_stream.tile_chains[3 * 3 + 3].should_read_chain = false; };
    const auto full_weapons = [](Full& f) { f.save.raw_record_arrays.arrays[5].resize(1024 * 4); };
    const auto full_creatures = [](Full& f) { f.save.raw_record_arrays.arrays[4].resize(1024 * 16); };
    // The weapon that ends tile (0, 1)'s chain lies outside its array: nothing can link behind it.
    const auto lost_weapon = [](Full& f) { f.save.raw_record_arrays.arrays[5].clear(); };
    const auto short_record = [](Full& f) {
        f.record_stream.tile_chains[1].appended_records.records[0].data.resize(3);
    };
    const auto misc_creature = [](Full& f) {
        f.record_stream.tile_chains[3].appended_records.records[1].rec_type = 4;
    };
    // Map 1's tile (1, 1) holds objects, but its head would stand behind the list's end.
    const auto short_list = [](Full& f) { f.save.obj_list.resize(4); };
    // Map 1's columns start far behind the list's end (the same bytes in either order).
    const auto far_columns = [](Full& f) {
        std::fill(f.save.obj_link_arrays.begin() + 6, f.save.obj_link_arrays.end(), 0x32);
    };
    const std::string unavailable = "record stream unavailable: decode_full did not complete";
    const std::string no_tile = "no tile at map 0 (3, 0)";

    const Refusal cases[] = {
        {"append: no stream before the quadrant", no_stream, append(0, 0, 0, 4, 5), unavailable},
        {"append: quadrant before the tile", nothing, append(0, 3, 0, 4, 5),
         "quadrant 4 out of range (must be 0..=3)"},
        {"append: no tile", nothing, append(0, 3, 0, 0, 5), no_tile},
        {"append: closed tile", closed, append(1, 1, 1, 0, 5),
         "tile cannot hold objects (closing chain is skipped here)"},
        {"append: no records", nothing, append(0, 0, 0, 0, 12),
         "category 12 has no records (must be 0..=10, 14 or 15)"},
        {"append: no category", nothing, append(0, 0, 0, 0, 16),
         "category 16 has no records (must be 0..=10, 14 or 15)"},
        {"append: full", full_weapons, append(0, 0, 0, 0, 5), "category 5 is at its OID index capacity"},
        {"append: unlinkable", lost_weapon, append(0, 0, 1, 0, 6), unavailable},
        {"append: a head behind the list", short_list, append(1, 1, 1, 0, 6), unavailable},
        {"append: a new head far behind the list", far_columns, append(1, 0, 0, 0, 6), unavailable},
        {"append: a door on an empty tile", nothing, append(0, 0, 0, 0, 0),
         "category 0 would join the tile's leading fixed records (types 0..=3), which the record stream does "
         "not code in full"},
        {"add: a door before the stream", no_stream, add(0, 0, 0, 0, vek_dungeon::Door{}),
         "object type is not a loose floor item (must be type 5-10)"},
        {"add: no stream", no_stream, add(0, 0, 0, 0, potion(1)), unavailable},
        {"add: quadrant", nothing, add(0, 0, 0, 5, potion(1)), "quadrant 5 out of range (must be 0..=3)"},
        {"add: full", full_weapons, add(0, 0, 0, 0, weapon(1)), "category 5 is at its OID index capacity"},
        {"add: closed tile", closed, add(1, 1, 1, 0, potion(1)),
         "tile cannot hold objects (closing chain is skipped here)"},
        {"add: no tile", nothing, add(0, 3, 0, 0, potion(1)), no_tile},
        {"spawn: full", full_creatures, spawn(0, 0, 0, 0), "creature category is at its OID index capacity"},
        {"spawn: quadrant", nothing, spawn(0, 0, 0, 4), "quadrant 4 out of range (must be 0..=3)"},
        {"spawn: no tile", nothing, spawn(0, 3, 0, 0), no_tile},
        {"spawn: no stream", no_stream, spawn(0, 0, 0, 0), unavailable},
        {"spawn: closed", closed, spawn(1, 1, 1, 0),
         "tile cannot hold objects (closing chain is skipped here)"},
        {"unlink: no stream", no_stream, unlink(0, 0, 1, 0), unavailable},
        {"unlink: no tile", nothing, unlink(0, 3, 0, 0), no_tile},
        {"unlink: slot", nothing, unlink(0, 0, 1, 1), "slot 1 out of range (tile has 1 appended records)"},
        {"unlink: beyond the chain", lost_weapon, unlink(0, 1, 0, 1), unavailable},
        {"remove: no stream", no_stream, remove(0, 0, 1, 0), unavailable},
        {"remove: no tile", nothing, remove(0, 3, 0, 0), no_tile},
        {"remove: slot", nothing, remove(0, 1, 0, 2), "slot 2 out of range (tile has 2 appended records)"},
        {"remove: a creature", misc_creature, remove(0, 1, 0, 1),
         "record at slot 1 is type 4, not a loose floor item (5..=10)"},
        {"remove: undecodable", short_record, remove(0, 0, 1, 0),
         "record at slot does not decode to a known object"},
        {"despawn: no stream", no_stream, despawn(0, 0, 1, 0), unavailable},
        {"despawn: no tile", nothing, despawn(0, 3, 0, 0), no_tile},
        {"despawn: slot", nothing, despawn(0, 0, 1, 3), "slot 3 out of range (tile has 1 appended records)"},
        {"despawn: a weapon", nothing, despawn(0, 0, 1, 0),
         "record at slot 0 is type 5, not a creature (type 4)"},
        {"despawn: undecodable", misc_creature, despawn(0, 1, 0, 1), "creature record does not decode"},
        {"query: no stream", no_stream, query(0, 0, 0), unavailable},
        {"query: no tile", nothing, query(0, 3, 0), no_tile},
    };
    for (const auto release : releases)
        expect_refusals(tile_save(release), cases);
}

TEST(ObjectPlaceErrors, NoEditBringsADoorTeleporterTextOrActuatorAmongTheFixedRecords) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = decoded(stream_save(
            release, {fx::make_map(1, 1)},
            {tile_of(release, 0, 0, 0, {fx::door(0, 0x0E00), fx::weapon(0, 5), fx::actuator(0, 28, 1, 0)})}));
        auto& full = e.full;
        const std::string refused =
            "category 3 would join the tile's leading fixed records (types 0..=3), which "
            "the record stream does not code in full";
        const vek_saves::SaveFileFull before = full;
        EXPECT_EQ(full.remove_object(e.b.map_info, 0, 0, 0, 0).error().message(), refused);
        EXPECT_EQ(full.unlink_dynamic_record(e.b.map_info, 0, 0, 0, 0).error().message(), refused);
        EXPECT_EQ(full.save, before.save);
        EXPECT_EQ(full.record_stream, before.record_stream);
        // Appended behind the weapon, a door stays an appended object.
        vek_saves::CheckcodeRecord door;
        door.rec_type = 0;
        door.data.assign(4, 0);
        door.index_offset = 1;
        ASSERT_EQ(full.append_dynamic_record(e.b.map_info, 0, 0, 0, 1, 0, door).value(), 2u);
        expect_reads_back(full, e.b.map_info);
        // Behind the weapon, the actuator may leave though a door follows it.
        vek_saves::SaveFileFull without_actuator = full;
        ASSERT_TRUE(without_actuator.unlink_dynamic_record(e.b.map_info, 0, 0, 0, 1));
        expect_reads_back(without_actuator, e.b.map_info);
        // With the actuator and the door gone first, the weapon may go.
        ASSERT_TRUE(full.unlink_dynamic_record(e.b.map_info, 0, 0, 0, 2));
        ASSERT_TRUE(full.unlink_dynamic_record(e.b.map_info, 0, 0, 0, 1));
        ASSERT_TRUE(full.remove_object(e.b.map_info, 0, 0, 0, 0));
        expect_reads_back(full, e.b.map_info);
        EXPECT_EQ(
            full.append_dynamic_record(e.b.map_info, 0, 0, 0, 1, 0, door).error().message(),
            "category 0 would join the tile's leading fixed records (types 0..=3), which the record stream "
            "does not code in full");
    }
}

TEST(ObjectPlaceErrors, NoUnlinkChangesATeleporterPair) {
    using Full = vek_saves::SaveFileFull;
    using Info = vek_dungeon::DungeonMapInfo;
    const auto unlink = [](std::size_t slot) {
        return [=](Full& f, const Info& info) {
            return message_of(f.unlink_dynamic_record(info, 0, 0, 0, slot));
        };
    };
    const auto despawn = [](Full& f, const Info& info) {
        return message_of(f.despawn_creature(info, 0, 0, 0, 0));
    };
    const auto nothing = [](Full&) {};
    const std::string refused = "unlinking the object would change a teleporter pair, which the record "
                                "stream codes from the stored records";
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        // Two teleporter tiles, each with an actuator of type 39: (1, 0) is
        // headed by a teleporter leading to (0, 0), whose chain a creature
        // heads that leads to (1, 0) (its second word: column 1, row 0).
        fx::BuiltMap map = fx::make_map(3, 1, {0xA0, 0xA0, 0x20});
        Edited e = decoded(
            stream_save(release, {map},
                        {tile_of(release, 0, 0, 0,
                                 {fx::creature(0, 1, 0, 0, 0x0100, 0, 0, 0, 0), fx::weapon(0, 7),
                                  fx::actuator(0, 39, 0, 0)}),
                         tile_of(release, 0, 1, 0, {fx::teleporter(0, 0, 0), fx::actuator(0, 39, 0, 0)})}));
        Edited unpaired = e;
        // Without the weapon the actuator is the second object; leaving, it would unpair the tile.
        ASSERT_EQ(unpaired.full.remove_object(e.b.map_info, 0, 0, 0, 1).value(), DungeonObject(weapon(7)));
        expect_reads_back(unpaired.full, e.b.map_info);
        const Refusal cases[] = {
            // The creature leaving would let the weapon lead the chain: no partner.
            {"despawn the head", nothing, despawn, refused},
            {"unlink the head", nothing, unlink(0), refused},
        };
        expect_refusals(e, cases);
        const Refusal after[] = {{"unlink the actuator", nothing, unlink(1), refused}};
        expect_refusals(unpaired, after);
    }
}

// A damaged object index: map 1's column starts at entry 0 of the object
// list, so its teleporter tile reads the chain of (0, 0) of map 0, a
// teleporter to it and an actuator of type 39, and the two make a pair. An
// object added on (0, 1) of map 0 goes in at entry 1 and moves every later
// column's start on by one, map 1's too: its tile now reads the new object,
// (0, 0) has no partner left, codes floor bits again, and its entry, decoded
// without them, cannot be written. The linkage check, which asks column
// starts only to rise, passes before and after the edit; the write refuses.
TEST(ObjectPlaceErrors, AnAppendThatTakesATeleportersPartnerCannotBeWritten) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        fx::SaveBuilder s = fx::SaveBuilder::for_release(release);
        s.dungeon.add(fx::make_map(1, 2, {0xB0, 0x20}));
        s.dungeon.add(fx::make_map(1, 1, {0xB0}));
        s.dungeon.add(fx::teleporter(0x0C00, 0, 0x0100));
        s.dungeon.add(fx::teleporter(0x0C01, 0, 0x0000));
        s.dungeon.add(fx::actuator(0xFFFE, 39, 0, 0));
        s.dungeon.add(fx::actuator(0xFFFE, 39, 0, 0));
        s.dungeon.object_list = std::vector<std::uint16_t>{0x0400, 0x0401};
        s.tail.assign(16, 0);
        Built b = built(s);
        b.save.obj_link_arrays.at(2) = 0;
        b.save.obj_link_arrays.at(3) = 0;
        auto full = b.save.decode_full(b.map_info, nullptr).value();
        ASSERT_EQ(full.record_stream_state, vek_saves::RecordStreamState::Whole);
        ASSERT_FALSE(full.record_stream.tile_chains[0].floor_bits);

        auto added = full.add_object(b.map_info, 0, 0, 1, 0, potion(7));
        EXPECT_TRUE(added) << added.error().message();
        EXPECT_EQ(full.record_stream.tile_chains[1].appended_records.records.size(), 1u);
        EXPECT_EQ(
            full.to_bytes_from_fields(b.map_info, nullptr).error().message(),
            "cannot encode `tile_chains[0].floor_bits`: absent, but tile (0, 0) of map 0, of type 5 with no "
            "teleporter partner, codes floor bits through 0x08; they would read back as 0x00");
    }
}

TEST(ObjectPlaceErrors, ALinkageViolationIsReportedAndTheEditStays) {
    for (const auto release : releases) {
        Edited e = tile_save(release, 0);
        // A fourth real head where the filler would stand.
        fx::put16(e.full.save.obj_list, 5 << 10, fx::order_of(release));
        const std::string violation = "linkage invariant violated after edit: obj_list leading real-head "
                                      "count 4 != has_object tile count 3";
        auto added = e.full.add_object(e.b.map_info, 0, 0, 1, 0, potion(7));
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().kind(), EditFault::Linkage);
        EXPECT_EQ(added.error().message(), violation);
        EXPECT_EQ(e.full.record_stream.tile_chains[1].appended_records.records.size(), 2u);
        EXPECT_EQ(e.full.spawn_creature(e.b.map_info, 0, 0, 1, 0, 2, creature_template()).error().message(),
                  violation);
        EXPECT_EQ(e.full.remove_object(e.b.map_info, 0, 0, 1, 1).error().message(), violation);
        EXPECT_EQ(e.full.despawn_creature(e.b.map_info, 0, 0, 1, 1).error().message(), violation);
        // Unlinking the tile's last object takes its head with it.
        EXPECT_EQ(
            e.full.unlink_dynamic_record(e.b.map_info, 0, 0, 1, 0).error().message(),
            "linkage invariant violated after edit: obj_list leading real-head count 3 != has_object tile "
            "count 2");
        EXPECT_TRUE(e.full.record_stream.tile_chains[1].appended_records.records.empty());
    }
}

} // namespace
