// Inside the objects on tiles: chest contents, creature possessions, door
// states, and the cloud postfix entries that leave and come with records.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "edit_support.h"
#include "graphics/archive.h"

namespace {

using namespace edit_test;
using vek_saves::DoorState;

// With `species_mask` the stream is written, and should be decoded, with the
// archive of that mask.
Edited contents_save(fx::Release release, std::optional<std::array<std::uint8_t, 16>> species_mask = {},
                     const vek_graphics::Archive* archive = nullptr) {
    // A 3-by-2 map whose tiles are indexed x * 2 + y, so tiles 0 and 1 are (0, 0) and (0, 1); 0x80
    // makes both of them door tiles.
    fx::BuiltMap map = fx::make_map(3, 2);
    map.tiles[0] = 0x80;
    map.tiles[1] = 0x80;
    const fx::BuiltRecord box = fx::chest(0, 0, 0x2000, 0);
    const fx::BuiltRecord beast = fx::creature(0, 0, 0, 0, 0x0100, 0x0202, 0x0303, 0x0004, 0x0580);
    // (0, 0) gets floor bits 3, read as ThreeQuartersClosed; (0, 1) gets 6, which door_state
    // refuses as no known DoorState.
    fx::StreamTile doors = stored_tile(0, 0, 0, {});
    doors.floor_bits = 3;
    fx::StreamTile broken = stored_tile(0, 0, 1, {});
    broken.floor_bits = 6;
    // Tile (1, 0) holds a chest and a creature, whose appended entries become slots 0 and 1 of
    // that tile and records[0] and [1] of tile_chains[2].
    fx::StreamTile holders = stored_tile(0, 1, 0, {box, beast});
    fx::CodedObject creature = coded(beast, release);
    // Species 4 is the species whose mask bit decides whether this creature's possessions carry
    // index offsets.
    creature.species = 4;
    fx::CodedObject missile;
    missile.type = 14;
    // A missile, type 14, among the possessions queues one cloud postfix entry of type 14.
    missile.record = fx::record_bytes(14, 3, release);
    creature.inner = {missile, coded(fx::potion(0, 0x0909), release)};
    // The chest holds a misc item, a weapon and a nested class-1 chest with its extra flag set;
    // that odd chest queues a type-9 postfix entry.
    holders.appended = {
        chest_object(box, release, 0, false,
                     {coded(fx::misc(0, 0x0011), release), coded(fx::weapon(0, 0x0022), release),
                      chest_object(fx::chest(0, 0, 0x4000, 0), release, 1, true)}),
        creature};
    // Tile (2, 0), tile_chains[4], holds three chests of classes 2, 1 and 3; among them just the
    // class-1 chest with its extra flag queues an entry.
    fx::StreamTile chests =
        stored_tile(0, 2, 0, {fx::chest(0, 0, 0, 0), fx::chest(0, 0, 0, 0), fx::chest(0, 0, 0, 0)});
    chests.appended = {chest_object(chests.stored[0], release, 2, false),
                       chest_object(chests.stored[1], release, 1, true),
                       chest_object(chests.stored[2], release, 3, false)};
    fx::StreamSave s = stream_save(release, {map}, {doors, broken, holders, chests});
    // Values go to the queued entries in walk order: the nested odd chest on (1, 0) gets 101, the
    // missile 202, and the odd chest on (2, 0) 303.
    s.spec.postfix_values = {101, 202, 303};
    s.spec.species_mask = species_mask;
    return decoded(std::move(s), 1, archive);
}

// Chest edits go into the record stream and leave the parsed file sections as they were; a sub
// slot is an index into the chest's contents.
TEST(ChestContents, AreListedAddedAndRemovedInTheRecordStreamOnly) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = contents_save(release);
        auto& full = e.full;
        const auto& info = e.b.map_info;
        // The three entries as (type, value) pairs in walk order.
        ASSERT_EQ(postfix_of(full), (Postfix{{9, 101}, {14, 202}, {9, 303}}));
        // chest_contents gives pairs of sub slot and decoded object for slot 0 of tile (1, 0):
        // misc, weapon, nested chest.
        const auto listed = full.chest_contents(info, 0, 1, 0, 0).value();
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[0].first, 0u);
        EXPECT_TRUE(std::holds_alternative<vek_dungeon::Misc>(listed[0].second));
        EXPECT_TRUE(std::holds_alternative<vek_dungeon::Chest>(listed[2].second));

        // A copy of the sections to show that add_to_chest does not touch them.
        const vek_saves::SaveFile sections = full.save;
        // The new potion goes after the three items, so it takes sub slot 3.
        EXPECT_EQ(full.add_to_chest(info, 0, 1, 0, 0, potion(0x3C3C)).value(), 3u);
        EXPECT_EQ(full.save, sections);
        expect_reads_back(full, info);

        // The contained odd chest takes its postfix entry with it.
        EXPECT_EQ(full.remove_from_chest(info, 0, 1, 0, 0, 2).value(),
                  DungeonObject(vek_dungeon::Chest{0, 0, 0x4000, 0}));
        EXPECT_EQ(postfix_of(full), (Postfix{{14, 202}, {9, 303}}));
        // With the chest at 2 gone the list is misc, weapon, potion; removing sub slot 0 leaves
        // weapon at 0 and potion at 1.
        EXPECT_EQ(full.remove_from_chest(info, 0, 1, 0, 0, 0).value(), DungeonObject(misc(0x0011)));
        const auto left = full.chest_contents(info, 0, 1, 0, 0).value();
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[1].second, DungeonObject(potion(0x3C3C)));
        expect_reads_back(full, info);
    }
}

// The first content is cut to one byte so it no longer decodes: the listing skips it but keeps the
// others' sub slot numbers, and the failed removal still leaves 2 of the 3 records.
TEST(ChestContents, ARecordThatDoesNotDecodeIsLeftOutAndStaysRemoved) {
    Edited e = contents_save(fx::Release::DosBeta);
    // tile_chains[2] is (1, 0); records[0] is its chest and records[1] its creature.
    auto& contents = e.full.record_stream.tile_chains[2].appended_records.records[0].sub_records;
    contents[0].data.resize(1);
    const auto listed = e.full.chest_contents(e.b.map_info, 0, 1, 0, 0).value();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, 1u);
    EXPECT_EQ(e.full.remove_from_chest(e.b.map_info, 0, 1, 0, 0, 0).error().message(),
              "record at sub_slot does not decode to a known object");
    EXPECT_EQ(contents.size(), 2u);
    auto& possessions = e.full.record_stream.tile_chains[2].appended_records.records[1].sub_records;
    // Type 12 lies outside the possession types 5-10, so the potion at sub slot 1 drops out of the
    // listing and is likewise gone after its removal fails.
    possessions[1].rec_type = 12;
    EXPECT_EQ(e.full.creature_possessions(e.b.map_info, 0, 1, 0, 1).value().size(), 1u);
    EXPECT_EQ(e.full.remove_from_creature(e.b.map_info, 0, 1, 0, 1, 1).error().message(),
              "possession at sub_slot does not decode to a known object");
    EXPECT_EQ(possessions.size(), 1u);
}

// Without an archive species 4 has no alternate form and new possessions get no index offset; with
// an archive whose mask sets species 4's bit, new and decoded possessions both carry one.
TEST(CreaturePossessions, CarryAnIndexOffsetExactlyWhenTheSpeciesBitIsSet) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        // Species 4: without an archive its bit is its lowest, 0.
        Edited e = contents_save(release);
        auto& full = e.full;
        const auto& info = e.b.map_info;
        // With no archive, quadrant 3 and a weapon, the possession lands at sub slot 2 after the
        // missile and potion.
        ASSERT_EQ(full.add_to_creature(info, nullptr, 0, 1, 0, 1, 3, weapon(0x0102)).value(), 2u);
        const auto& creature = full.record_stream.tile_chains[2].appended_records.records[1];
        EXPECT_FALSE(creature.sub_records[2].index_offset);
        EXPECT_EQ(full.creature_possessions(info, 0, 1, 0, 1).value().size(), 3u);
        expect_reads_back(full, info);

        // An archive that gives species 4 the alternate form: its possessions
        // carry index offsets, the ones it had as well.
        fx::RecordStreamSpec spec;
        // 0x10 sets bit 4 of the first mask byte, the bit of species 4.
        spec.species_mask = std::array<std::uint8_t, 16>{0x10};
        const Bytes archive_bytes = fx::archive_for(spec);
        const auto archive = vek_graphics::Archive::parse(archive_bytes).value();
        // The stream is written and decoded with this archive, so the possessions already in it
        // come back with offsets.
        Edited alt = contents_save(release, spec.species_mask, &archive);
        ASSERT_EQ(
            alt.full.record_stream.tile_chains[2].appended_records.records[1].sub_records[1].index_offset, 0);
        // The added chest takes index offset 3, the quadrant passed, and chest class 0.
        ASSERT_EQ(alt.full.add_to_creature(info, &archive, 0, 1, 0, 1, 3, chest(0xE000)).value(), 2u);
        const auto& added = alt.full.record_stream.tile_chains[2].appended_records.records[1].sub_records[2];
        EXPECT_EQ(added.index_offset, 3);
        EXPECT_EQ(added.chest_class, 0);
        expect_reads_back(alt.full, info, &archive);

        // The possessed missile takes its postfix entry with it.
        EXPECT_TRUE(std::holds_alternative<vek_dungeon::Missile>(
            full.remove_from_creature(info, 0, 1, 0, 1, 0).value()));
        // Just the missile's 202 entry leaves; both chest entries stay.
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 101}, {9, 303}}));
        expect_reads_back(full, info);
    }
}

// Despawning, appending and removing records must keep the postfix in the same order as the chains
// that queue it, and a postfix that no longer lines up is left as it is.
TEST(CloudPostfix, RecordsLeavingOrComingKeepItInStep) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = contents_save(release);
        auto& full = e.full;
        const auto& info = e.b.map_info;
        // A creature leaves with its possessed missile.
        const auto [creature, possessions] = full.despawn_creature(info, 0, 1, 0, 1).value();
        EXPECT_EQ(possessions.size(), 2u);
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 101}, {9, 303}}));
        expect_reads_back(full, info);

        // An odd chest with its extra bit, appended to the empty tile between
        // the two holders, comes with an entry of its own.
        vek_saves::CheckcodeRecord odd;
        odd.rec_type = 9;
        odd.data.assign(8, 0);
        odd.chest_class = 1;
        odd.chest_extra_flag = true;
        odd.index_offset = 2;
        // (1, 1) comes between (1, 0) and (2, 0) in walk order, so the new entry, value 0, is
        // placed between theirs; the record takes slot 0 of that empty tile.
        ASSERT_EQ(full.append_dynamic_record(info, 0, 1, 1, 2, 9, odd).value(), 0u);
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 101}, {9, 0}, {9, 303}}));
        expect_reads_back(full, info);

        // A loose odd chest leaves with its entry.
        EXPECT_TRUE(full.remove_object(info, 0, 2, 0, 1));
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 101}, {9, 0}}));
        expect_reads_back(full, info);

        // A postfix that does not line up with the chains is left alone.
        full.record_stream.cloud_postfix.push_back({14, 0, 5});
        // After the push there are three entries for two queued ones; removing the chest just
        // added on (1, 1) changes nothing, and encoding then refuses 3 entries against 1 queued.
        EXPECT_TRUE(full.remove_object(info, 0, 1, 1, 0));
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 101}, {9, 0}, {14, 5}}));
        EXPECT_EQ(full.to_bytes_from_fields(info, nullptr).error().message(),
                  "cannot encode `cloud_postfix`: 3 entries where the chains written queue 1");
    }
}

// Entries can be queued by a timer link, inside a chest a creature holds, and inside a loose
// missile; removing each holder drops only the entries queued inside it.
TEST(CloudPostfix, EntriesQueuedDeepInsideRecordsLeaveWithThem) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        fx::CodedObject odd = chest_object(fx::chest(0, 0, 0x2000, 0), release, 1, true);
        fx::CodedObject missile;
        missile.type = 14;
        missile.record = fx::record_bytes(14, 5, release);
        // A creature possessing a chest that holds a missile: the missile is
        // coded among possessions. A loose missile whose projectile is an odd
        // chest, on the tile after the odd chest lying on (0, 1) in walk order.
        const fx::BuiltRecord beast = fx::creature(0, 0, 0, 0, 0x0100, 0x0202, 0x0303, 0x0004, 0x0580);
        fx::StreamTile holder = stored_tile(0, 0, 0, {beast});
        fx::CodedObject creature = coded(beast, release);
        creature.species = 4;
        creature.inner = {chest_object(fx::chest(0, 0, 0, 0), release, 0, false, {missile})};
        holder.appended = {creature};
        const fx::BuiltRecord shot = fx::missile(0, 0, 1, 2, 3);
        fx::StreamTile flying = stored_tile(0, 1, 0, {shot});
        // A loose missile whose inner record is the odd chest; that chest's entry is queued inside
        // the missile.
        fx::CodedObject loose = coded(shot, release, 1);
        loose.inner = {odd};
        flying.appended = {loose};
        fx::StreamTile lying = stored_tile(0, 0, 1, {fx::chest(0, 0, 0, 0)});
        lying.appended = {chest_object(lying.stored[0], release, 1, true)};
        // Walk order is (0, 0), (0, 1), (1, 0): after the timer link's entry, the creature's
        // missile queues 22, the lying chest 33 and the loose missile's odd chest 44.
        fx::StreamSave s = stream_save(release, {fx::make_map(2, 2)}, {holder, flying, lying});
        // A timer link holding an odd chest queues the first entry.
        s.save.timers.resize(2);
        s.save.timers[1].ttype = 60;
        s.save.sync_counts();
        s.spec.links = {odd};
        // Four values for the four entries, handed out in queue order.
        s.spec.postfix_values = {11, 22, 33, 44};
        Edited e = decoded(std::move(s));
        auto& full = e.full;
        const auto& info = e.b.map_info;
        ASSERT_EQ(postfix_of(full), (Postfix{{9, 11}, {14, 22}, {9, 33}, {9, 44}}));

        // Sub slot 0 of the creature on (0, 0) is the chest holding the missile, so the 22 entry
        // leaves with it.
        EXPECT_TRUE(std::holds_alternative<vek_dungeon::Chest>(
            full.remove_from_creature(info, 0, 0, 0, 0, 0).value()));
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 11}, {9, 33}, {9, 44}}));
        expect_reads_back(full, info);
        // Slot 0 of (1, 0) is the loose missile; its inner odd chest's 44 entry leaves.
        ASSERT_TRUE(full.unlink_dynamic_record(info, 0, 1, 0, 0));
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 11}, {9, 33}}));
        expect_reads_back(full, info);
        // The lying odd chest on (0, 1) takes 33 with it, leaving only the timer link's entry.
        ASSERT_TRUE(full.remove_object(info, 0, 0, 1, 0));
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 11}}));
        expect_reads_back(full, info);
    }
}

// After the swap the entry count still matches the chains, but the types read 14, 9, 9 against the
// queued 9, 14, 9, so removing the nested odd chest leaves the postfix unchanged.
TEST(CloudPostfix, APostfixOfOtherTypesIsLeftAlone) {
    Edited e = contents_save(fx::Release::DosRetail);
    auto& full = e.full;
    // As many entries as the chains queue, but not of their types.
    std::swap(full.record_stream.cloud_postfix[0], full.record_stream.cloud_postfix[1]);
    ASSERT_EQ(postfix_of(full), (Postfix{{14, 202}, {9, 101}, {9, 303}}));
    ASSERT_TRUE(full.remove_from_chest(e.b.map_info, 0, 1, 0, 0, 2));
    EXPECT_EQ(postfix_of(full), (Postfix{{14, 202}, {9, 101}, {9, 303}}));
}

// floor_bits 3 reads as ThreeQuartersClosed and Destroyed is written as 5; (0, 1), whose 6 cannot
// be read, can still be set.
TEST(DoorStates, AreReadAndSetInTheDoorTilesFloorBits) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = contents_save(release);
        auto& full = e.full;
        const auto& info = e.b.map_info;
        EXPECT_EQ(full.door_state(info, 0, 0, 0).value(), DoorState::ThreeQuartersClosed);
        ASSERT_TRUE(full.set_door_state(info, 0, 0, 0, DoorState::Destroyed));
        EXPECT_EQ(full.record_stream.tile_chains[0].floor_bits, 5);
        EXPECT_EQ(full.door_state(info, 0, 0, 0).value(), DoorState::Destroyed);
        ASSERT_TRUE(full.set_door_state(info, 0, 0, 1, DoorState::Open));
        expect_reads_back(full, info);
    }
}

// The possession and content builders refuse each listed type and name it by record type;
// make_loose_item_record's text names no type.
TEST(RecordBuilders, RefuseObjectsOfOtherTypesByTheirRecordType) {
    const std::pair<DungeonObject, std::uint8_t> refused[] = {
        {vek_dungeon::Door{}, 0},     {vek_dungeon::Teleporter{}, 1}, {vek_dungeon::Text{}, 2},
        {vek_dungeon::Actuator{}, 3}, {vek_dungeon::Creature{}, 4},   {vek_dungeon::Missile{}, 14},
        {vek_dungeon::Cloud{}, 15},
    };
    for (const auto& [object, type] : refused) {
        SCOPED_TRACE(type);
        EXPECT_EQ(vek_saves::make_possession_record(object, false, 1).error().message(),
                  fmt::format("possession type {} not allowed (must be a loose item 5-10)", type));
        EXPECT_EQ(
            vek_saves::make_contained_item_record(object, true).error().message(),
            fmt::format("content type {} not allowed (must be a loose item 5/6/7/8/10, not a nested chest)",
                        type));
        EXPECT_EQ(vek_saves::make_loose_item_record(object, 0, false).error().message(),
                  "object type is not a loose floor item (must be type 5-10)");
    }
    // A possession keeps the given index offset, a chest its class 0.
    const auto held = vek_saves::make_possession_record(chest(0xE000), true, 2).value();
    EXPECT_EQ(held.index_offset, 2);
    EXPECT_EQ(held.chest_class, 0);
    // With no offset given, the record carries none.
    EXPECT_FALSE(vek_saves::make_possession_record(potion(5), true, std::nullopt).value().index_offset);
}

// ---- errors -----------------------------------------------------------------

TEST(ContentsErrors, EachCheckFailsBeforeAnythingChanges) {
    using Full = vek_saves::SaveFileFull;
    using Info = vek_dungeon::DungeonMapInfo;
    // Each factory binds a tile x and slot on map 0, row 0, and returns a call that yields just
    // the error message; x = 3 is off the 3-column map.
    const auto contents = [](std::uint16_t x, std::size_t slot) {
        return [=](Full& f, const Info& info) { return message_of(f.chest_contents(info, 0, x, 0, slot)); };
    };
    const auto to_chest = [](std::uint16_t x, std::size_t slot, DungeonObject o) {
        return [=](Full& f, const Info& info) { return message_of(f.add_to_chest(info, 0, x, 0, slot, o)); };
    };
    const auto from_chest = [](std::uint16_t x, std::size_t slot, std::size_t sub) {
        return [=](Full& f, const Info& info) {
            return message_of(f.remove_from_chest(info, 0, x, 0, slot, sub));
        };
    };
    const auto possessions = [](std::uint16_t x, std::size_t slot) {
        return [=](Full& f, const Info& info) {
            return message_of(f.creature_possessions(info, 0, x, 0, slot));
        };
    };
    const auto to_creature = [](std::uint16_t x, std::size_t slot, std::uint8_t q, DungeonObject o) {
        return [=](Full& f, const Info& info) {
            return message_of(f.add_to_creature(info, nullptr, 0, x, 0, slot, q, o));
        };
    };
    const auto from_creature = [](std::uint16_t x, std::size_t slot, std::size_t sub) {
        return [=](Full& f, const Info& info) {
            return message_of(f.remove_from_creature(info, 0, x, 0, slot, sub));
        };
    };
    const auto door = [](std::uint16_t x, std::uint16_t y) {
        return [=](Full& f, const Info& info) { return message_of(f.door_state(info, 0, x, y)); };
    };
    const auto set_door = [](std::uint16_t x, std::uint16_t y) {
        return [=](Full& f, const Info& info) {
            return message_of(f.set_door_state(info, 0, x, y, DoorState::Open));
        };
    };
    // Set-ups run on the save before the call: no_stream clears every tile chain, classless drops
    // the class of the first chest on (2, 0), and no_floor_bits clears the floor bits of the door
    // on (0, 0).
    const auto nothing = [](Full&) {};
    const auto no_stream = [](Full& f) { f.record_stream.tile_chains.clear(); };
    const auto classless = [](Full& f) {
        f.record_stream.tile_chains[4].appended_records.records[0].chest_class.reset();
    };
    const auto no_floor_bits = [](Full& f) { f.record_stream.tile_chains[0].floor_bits.reset(); };
    // With no chains every call gives this text, whatever else is wrong with its arguments.
    const std::string unavailable = "record stream unavailable: decode_full did not complete";
    const vek_dungeon::Door a_door{};

    // Cases named "X before Y" pin the order of checks: add_to_chest checks the stream, then the
    // content type, then the tile; add_to_creature checks the stream, quadrant, type and then
    // tile.
    const Refusal cases[] = {
        {"contents: no stream", no_stream, contents(1, 0), unavailable},
        {"contents: no tile", nothing, contents(3, 0), "no tile at map 0 (3, 0)"},
        {"contents: slot", nothing, contents(1, 2), "slot 2 out of range (tile has 2 appended records)"},
        {"contents: a creature", nothing, contents(1, 1), "record at slot 1 is type 4, not a chest (type 9)"},
        {"to chest: a chest before the tile", nothing, to_chest(3, 0, chest(0)),
         "content type 9 not allowed (must be a loose item 5/6/7/8/10, not a nested chest)"},
        {"to chest: a door", nothing, to_chest(1, 0, a_door),
         "content type 0 not allowed (must be a loose item 5/6/7/8/10, not a nested chest)"},
        {"to chest: no stream", no_stream, to_chest(1, 0, potion(1)), unavailable},
        {"to chest: no stream before the type", no_stream, to_chest(1, 0, chest(0)), unavailable},
        {"to chest: no tile", nothing, to_chest(3, 0, potion(1)), "no tile at map 0 (3, 0)"},
        {"to chest: slot", nothing, to_chest(2, 3, potion(1)),
         "slot 3 out of range (tile has 3 appended records)"},
        {"to chest: a creature", nothing, to_chest(1, 1, potion(1)),
         "record at slot 1 is type 4, not a chest (type 9)"},
        {"to chest: class 2", nothing, to_chest(2, 0, potion(1)),
         "chest at slot 0 has class Some(2), which stores no contents (only class-0 chests hold items)"},
        {"to chest: no class", classless, to_chest(2, 0, potion(1)),
         "chest at slot 0 has class None, which stores no contents (only class-0 chests hold items)"},
        {"from chest: sub slot", nothing, from_chest(1, 0, 3),
         "sub_slot 3 out of range (chest holds 3 items)"},
        {"from chest: a creature", nothing, from_chest(1, 1, 0),
         "record at slot 1 is type 4, not a chest (type 9)"},
        {"from chest: no stream", no_stream, from_chest(1, 0, 0), unavailable},
        {"possessions: a chest", nothing, possessions(1, 0),
         "record at slot 0 is type 9, not a creature (type 4)"},
        {"possessions: slot", nothing, possessions(1, 5),
         "slot 5 out of range (tile has 2 appended records)"},
        {"to creature: no stream before the quadrant", no_stream, to_creature(1, 1, 4, potion(1)),
         unavailable},
        {"to creature: quadrant before the type", nothing, to_creature(1, 1, 4, a_door),
         "quadrant 4 out of range (must be 0..=3)"},
        {"to creature: type before the tile", nothing, to_creature(3, 1, 0, a_door),
         "possession type 0 not allowed (must be a loose item 5-10)"},
        {"to creature: a missile", nothing, to_creature(1, 1, 0, vek_dungeon::Missile{}),
         "possession type 14 not allowed (must be a loose item 5-10)"},
        {"to creature: a chest record", nothing, to_creature(1, 0, 0, potion(1)),
         "record at slot 0 is type 9, not a creature (type 4)"},
        {"to creature: no tile", nothing, to_creature(3, 1, 0, potion(1)), "no tile at map 0 (3, 0)"},
        {"from creature: sub slot", nothing, from_creature(1, 1, 2),
         "sub_slot 2 out of range (creature holds 2 possessions)"},
        {"from creature: a chest", nothing, from_creature(1, 0, 0),
         "record at slot 0 is type 9, not a creature (type 4)"},
        {"door: no stream", no_stream, door(0, 0), unavailable},
        {"door: no tile", nothing, door(0, 2), "no tile at map 0 (0, 2)"},
        {"door: a floor", nothing, door(1, 1), "tile floor type 1 is not a door (type 4)"},
        {"door: no floor bits", no_floor_bits, door(0, 0), "door tile has no floor_bits (decode incomplete)"},
        {"door: state 6", nothing, door(0, 1), "door state value 6 is not a known DoorState (6 or 7)"},
        {"set door: no stream", no_stream, set_door(0, 0), unavailable},
        {"set door: no tile", nothing, set_door(3, 0), "no tile at map 0 (3, 0)"},
        {"set door: a floor", nothing, set_door(1, 1), "tile floor type 1 is not a door (type 4)"},
    };
    // Every release gets a fresh save for the whole table.
    for (const auto release : releases)
        expect_refusals(contents_save(release), cases);
}

// Door lookups go by the tiles the stream was decoded over, not by the tile types in the map
// information passed in.
TEST(DoorStates, FollowTheTileTheRecordStreamWasCodedWith) {
    Edited e = contents_save(fx::Release::MacRetail);
    // Map information that says (0, 0) is a floor and (1, 1) a door: the
    // save's own tiles, over which the stream was decoded, say otherwise.
    vek_dungeon::DungeonMapInfo info = e.b.map_info;
    info[0].tiles[0] = 0x20;
    info[0].tiles[3] = 0x80;
    // (0, 0) still reads as a door with floor bits 3 though info calls it a floor.
    EXPECT_EQ(e.full.door_state(info, 0, 0, 0).value(), DoorState::ThreeQuartersClosed);
    ASSERT_TRUE(e.full.set_door_state(info, 0, 0, 0, DoorState::Closed));
    EXPECT_EQ(e.full.door_state(info, 0, 0, 0).value(), DoorState::Closed);
    EXPECT_EQ(e.full.door_state(info, 0, 1, 1).error().message(), "tile floor type 1 is not a door (type 4)");
    EXPECT_EQ(e.full.set_door_state(info, 0, 1, 1, DoorState::Open).error().message(),
              "tile floor type 1 is not a door (type 4)");
    // Read back with the save's own map information, over which the stream was coded.
    expect_reads_back(e.full, e.b.map_info);
}

TEST(ContentsErrors, ADoorTileOutsideTheMapInformationIsNoTile) {
    Edited e = contents_save(fx::Release::DosRetail);
    // Map information for another, smaller map: the tile chain is there, its tile is not.
    vek_dungeon::DungeonMapInfo small = {{{0x80}, 1, 1, 60000}};
    EXPECT_EQ(e.full.door_state(small, 0, 0, 1).error().message(), "no tile at map 0 (0, 1)");
    EXPECT_EQ(e.full.set_door_state(small, 0, 0, 1, DoorState::Closed).error().message(),
              "no tile at map 0 (0, 1)");
    EXPECT_EQ(e.full.door_state({}, 0, 0, 0).error().message(), "no tile at map 0 (0, 0)");
}

} // namespace
