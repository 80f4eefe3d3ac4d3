// The champions' inventories and the cursor item: the slot designators, what
// the slots hold, setting and clearing them, and their errors.
#include <gtest/gtest.h>

#include <string>

#include "edit_support.h"

namespace {

using namespace edit_test;
using vek_saves::FixedSlot;
using vek_saves::InventorySlot;
using vek_saves::PackSlot;
using vek_saves::SlotNumber;

// Two champions: the first wears an odd chest with its extra bit on its head
// (slot 2), the second carries a weapon in its first pack place (slot 13);
// the cursor holds a creature with a missile; tile (1, 1) of the 2 x 2 map
// holds an odd chest with its extra bit. The postfix: 9 11, 14 22, 9 33.
Edited party_save(fx::Release release) {
    fx::StreamTile tile = stored_tile(0, 1, 1, {fx::chest(0, 0, 0, 0)});
    tile.appended = {chest_object(tile.stored[0], release, 1, true)};
    fx::StreamSave s = stream_save(release, {fx::make_map(2, 2)}, {tile}, 2);
    // The head chest's record carries the first postfix entry, (9, 11); replacing the head item
    // later removes exactly that entry.
    s.spec.inventory[0][2] = chest_object(fx::chest(0, 0, 0x2000, 0), release, 3, true);
    s.spec.inventory[1][13] = coded(fx::weapon(0, 0x0042), release);
    // A type 4 record with a type 14 record inside it; the inner missile owns the postfix entry
    // (14, 22), so taking the creature off the cursor also drops that entry.
    fx::CodedObject creature;
    creature.type = 4;
    creature.record = fx::record_bytes(4, 9, release);
    creature.species = 2;
    fx::CodedObject missile;
    missile.type = 14;
    missile.record = fx::record_bytes(14, 4, release);
    creature.inner = {missile};
    s.spec.cursor = creature;
    // The values pair in order with the records holding postfix entries: head chest 11, missile
    // 22, tile chest 33, which gives 9 11, 14 22, 9 33.
    s.spec.postfix_values = {11, 22, 33};
    return decoded(std::move(s));
}

// The fixed designators do not run in index order: pouches and quivers interleave (Pouch2 is 6,
// Pouch1 is 11, Quiver1 is 12). A PackSlot n maps to 13 + n, and a SlotNumber is taken as the raw
// index.
TEST(InventorySlots, DesignatorsSelectTheirInventoryIndex) {
    const std::pair<InventorySlot, std::size_t> cases[] = {
        {FixedSlot::ReadyHand, 0}, {FixedSlot::ActionHand, 1}, {FixedSlot::Head, 2},
        {FixedSlot::Torso, 3},     {FixedSlot::Legs, 4},       {FixedSlot::Feet, 5},
        {FixedSlot::Neck, 10},     {FixedSlot::Pouch1, 11},    {FixedSlot::Pouch2, 6},
        {FixedSlot::Quiver1, 12},  {FixedSlot::Quiver2, 7},    {FixedSlot::Quiver3, 8},
        {FixedSlot::Quiver4, 9},   {PackSlot{0}, 13},          {PackSlot{16}, 29},
        {SlotNumber{0}, 0},        {SlotNumber{29}, 29},
    };
    for (const auto& [slot, index] : cases)
        EXPECT_EQ(vek_saves::inventory_index(slot).value(), index);

    // An out-of-range PackSlot is reported by its computed index, so PackSlot{17} reads as 13 + 17
    // = 30. PackSlot{250} is reported as 255 rather than 263, so the reported index stops at 255.
    const std::pair<InventorySlot, std::string> refused[] = {
        {PackSlot{17}, "inventory slot index 30 out of range (0..=29)"},
        {PackSlot{250}, "inventory slot index 255 out of range (0..=29)"},
        {SlotNumber{30}, "inventory slot index 30 out of range (0..=29)"},
        {SlotNumber{255}, "inventory slot index 255 out of range (0..=29)"},
    };
    for (const auto& [slot, message] : refused)
        EXPECT_EQ(vek_saves::inventory_index(slot).error().message(), message);
}

TEST(PartyInventory, SlotsAreReadAndSetAndTheirPostfixEntriesFollow) {
    // Every check below runs once per release; SCOPED_TRACE tags each failure with the release's
    // numeric value.
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = party_save(release);
        auto& full = e.full;
        // The baseline postfix must hold before any edit, or the later postfix comparisons mean
        // nothing.
        ASSERT_EQ(postfix_of(full), (Postfix{{9, 11}, {14, 22}, {9, 33}}));
        EXPECT_EQ(full.inventory_item(0, FixedSlot::Head).value()->rec_type, 9);
        EXPECT_EQ(full.inventory_item(1, PackSlot{0}).value()->decode_object(full.save.big_endian),
                  DungeonObject(vek_dungeon::Weapon{0, 0x0042}));
        // An empty slot is a successful read that yields a null pointer, not an error.
        EXPECT_EQ(full.inventory_item(0, FixedSlot::Neck).value(), nullptr);

        // The chest on the head leaves with its postfix entry.
        ASSERT_TRUE(full.set_inventory_item(0, FixedSlot::Head, DungeonObject(potion(0x7777))));
        // Only the removed chest's entry (9, 11) disappears; the remaining entries keep their
        // order.
        EXPECT_EQ(postfix_of(full), (Postfix{{14, 22}, {9, 33}}));
        const vek_saves::CheckcodeRecord* held = full.inventory_item(0, SlotNumber{2}).value();
        EXPECT_EQ(held->decode_object(full.save.big_endian), DungeonObject(potion(0x7777)));
        // A record written by an edit carries no index offset, unlike the odd chest it replaced.
        EXPECT_FALSE(held->index_offset);

        // A chest placed by an edit gets chest class 0 and no index offset, even though its value
        // 0xA000 has bits set.
        ASSERT_TRUE(full.set_inventory_item(1, FixedSlot::Pouch2, DungeonObject(chest(0xA000))));
        held = full.inventory_item(1, SlotNumber{6}).value();
        EXPECT_EQ(held->chest_class, 0);
        EXPECT_FALSE(held->index_offset);
        ASSERT_TRUE(full.set_inventory_item(1, PackSlot{0}, std::nullopt));
        // Clearing goes through the pack designator, and reading back through the raw number 13
        // shows it is the same slot.
        EXPECT_EQ(full.inventory_item(1, SlotNumber{13}).value(), nullptr);
        // Clearing an empty slot leaves it empty.
        ASSERT_TRUE(full.set_inventory_item(1, PackSlot{16}, std::nullopt));
        EXPECT_EQ(full.inventory_item(1, SlotNumber{29}).value(), nullptr);
        // After each round of edits, the whole save is checked to read back against the build's
        // map info.
        expect_reads_back(full, e.b.map_info);
    }
}

TEST(PartyInventory, TheCursorItemIsSetReplacedAndTakenAway) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        Edited e = party_save(release);
        auto& full = e.full;
        // The creature leaves with its possessed missile's entry.
        ASSERT_TRUE(full.set_cursor_item(DungeonObject(misc(0x80FF))));
        // The replaced creature takes its missile's entry (14, 22) with it, while the head chest's
        // and the tile chest's entries stay.
        EXPECT_EQ(postfix_of(full), (Postfix{{9, 11}, {9, 33}}));
        EXPECT_EQ(full.record_stream.cursor_item->decode_object(full.save.big_endian),
                  DungeonObject(misc(0x80FF)));
        EXPECT_FALSE(full.record_stream.cursor_item->index_offset);
        expect_reads_back(full, e.b.map_info);
        // Setting nullopt removes the cursor record entirely, so cursor_item becomes empty instead
        // of holding an empty object.
        ASSERT_TRUE(full.set_cursor_item(std::nullopt));
        EXPECT_FALSE(full.record_stream.cursor_item);
        expect_reads_back(full, e.b.map_info);
    }
}

TEST(PartyInventoryErrors, EachCheckFailsBeforeAnythingChanges) {
    for (const auto release : releases) {
        SCOPED_TRACE(static_cast<int>(release));
        const Edited e = party_save(release);
        // A copy is edited, so e.full stays the reference that unchanged() compares against.
        vek_saves::SaveFileFull full = e.full;
        const auto unchanged = [&] { EXPECT_EQ(full.record_stream, e.full.record_stream); };
        const DungeonObject item = potion(1);
        EXPECT_EQ(full.inventory_item(2, FixedSlot::Head).error().message(),
                  "hero index 2 out of range (party has 2)");
        // The hero is checked before the slot: with both hero 2 and slot 40 bad, only the hero is
        // reported.
        EXPECT_EQ(full.set_inventory_item(2, SlotNumber{40}, item).error().message(),
                  "hero index 2 out of range (party has 2)");
        // The slot is checked before the item type: a Door at slot 40 reports the slot, not the
        // type.
        EXPECT_EQ(full.set_inventory_item(0, SlotNumber{40}, vek_dungeon::Door{}).error().message(),
                  "inventory slot index 40 out of range (0..=29)");
        EXPECT_EQ(full.inventory_item(1, PackSlot{17}).error().message(),
                  "inventory slot index 30 out of range (0..=29)");
        // Only record types 5 to 10 may be held. A Door (0), a Missile (14) and a Creature (4) are
        // refused, although the fixture's cursor was a creature when it was decoded.
        EXPECT_EQ(full.set_inventory_item(0, FixedSlot::Head, vek_dungeon::Door{}).error().message(),
                  "object type 0 is not a holdable item (expected 5..=10)");
        EXPECT_EQ(full.set_inventory_item(0, FixedSlot::Head, vek_dungeon::Missile{}).error().message(),
                  "object type 14 is not a holdable item (expected 5..=10)");
        EXPECT_EQ(full.set_cursor_item(vek_dungeon::Creature{}).error().message(),
                  "object type 4 is not a holdable item (expected 5..=10)");
        // None of the failed calls above altered the record stream.
        unchanged();

        // A list shorter than 30 slots is not read past its end.
        full.record_stream.champion_inventory[1].resize(12);
        EXPECT_EQ(full.inventory_item(1, FixedSlot::Quiver1).error().message(),
                  "inventory slot index 12 out of range (0..=29)");
        EXPECT_EQ(full.set_inventory_item(1, PackSlot{0}, item).error().message(),
                  "inventory slot index 13 out of range (0..=29)");
    }
}

TEST(PartyInventoryErrors, EditsTheReencodeWouldNotWriteAreRefused) {
    // The same text is returned whether the stream was never decoded, was decoded partly, or would
    // be skipped by the re-encode.
    const std::string refused =
        "record stream not decoded: decode_full did not complete, so the edit would not be written";
    const Edited e = party_save(fx::Release::DosRetail);
    for (const auto state :
         {vek_saves::RecordStreamState::NotDecoded, vek_saves::RecordStreamState::Partial}) {
        vek_saves::SaveFileFull full = e.full;
        // The NotDecoded and Partial states both refuse every edit, clearing included.
        full.record_stream_state = state;
        auto r = full.set_cursor_item(DungeonObject(potion(1)));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), vek_saves::EditFault::RecordStreamNotDecoded);
        EXPECT_EQ(r.error().message(), refused);
        EXPECT_EQ(full.set_cursor_item(std::nullopt).error().message(), refused);
        EXPECT_EQ(full.set_inventory_item(0, FixedSlot::Head, std::nullopt).error().message(), refused);
        // Reading is fine; a wrong hero or slot is reported as such.
        EXPECT_TRUE(full.inventory_item(0, FixedSlot::Head));
        // The slot check runs before the decode-state check, so a bad slot is reported even when
        // the state would refuse the edit.
        EXPECT_EQ(full.set_inventory_item(0, SlotNumber{30}, std::nullopt).error().message(),
                  "inventory slot index 30 out of range (0..=29)");
        // The refused edits left the record stream as it was.
        EXPECT_EQ(full.record_stream, e.full.record_stream);
    }
    vek_saves::SaveFileFull gameplay_only = e.full;
    // With an emptied record stream, the edit is refused with the same text, though the state is
    // left as decoded.
    gameplay_only.record_stream = {};
    EXPECT_EQ(gameplay_only.set_cursor_item(DungeonObject(potion(1))).error().message(), refused);

    // Decoded whole, but without tiles the re-encode passes the record stream over.
    const Edited no_maps = decoded(stream_save(fx::Release::MacRetail, {}, {}, 1));
    vek_saves::SaveFileFull full = no_maps.full;
    ASSERT_EQ(full.record_stream.champion_inventory.size(), 1u);
    EXPECT_EQ(full.set_inventory_item(0, PackSlot{3}, DungeonObject(potion(1))).error().message(), refused);
    EXPECT_EQ(full.set_cursor_item(DungeonObject(potion(1))).error().message(), refused);

    // A save decoded with an empty party has no inventories.
    const Edited empty = decoded(stream_save(fx::Release::MacRetail, {fx::make_map(1, 1)}, {}));
    EXPECT_EQ(empty.full.inventory_item(0, SlotNumber{0}).error().message(),
              "hero index 0 out of range (party has 0)");
}

TEST(PartyInventoryErrors, TheVariantsNoOperationReturnsHaveTheirTexts) {
    using vek_saves::EditProblem;
    using vek_saves::PartyEditError;
    // Each variant that a party edit can return has its own message format; the coordinate text
    // gives the point first, then the map's width x height.
    EXPECT_EQ(PartyEditError(EditProblem::map_index(3, 2)).message(),
              "map index 3 out of range (dungeon has 2 maps)");
    EXPECT_EQ(PartyEditError(EditProblem::coordinate(32, 1, 16, 8)).message(),
              "coordinate (32,1) out of range for map (16x8)");
    EXPECT_EQ(PartyEditError(EditProblem::hero_index(4, 3)).message(),
              "hero index 4 out of range (party has 3)");
    // A variant of another enumeration is a broken invariant.
    EXPECT_THROW(PartyEditError(EditProblem::slot_index(3)), vek::InternalFailure);
}

} // namespace
