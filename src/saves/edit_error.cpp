/*
 * Builds each EditProblem variant and renders its text. Each public factory starts from the
 * private fault-only constructor and sets only the fields its message reads, often through valued,
 * counted or typed_at, so the unused fields keep their zero or empty defaults. Because operator==
 * compares every field, two problems of the same variant with the same shown values are equal.
 * message() switches on the fault and formats those fields, and a fault outside the enumeration
 * reaches fail_internal.
 */
#include "saves/edit_error.h"

#include <fmt/format.h>

namespace vek_saves {

// Stores one byte in value_, for faults whose message shows a single number such as a category,
// quadrant, record type, tile type or door state. For example, category_full(12) gives value() 12
// and the text "category 12 is at its OID index capacity".
EditProblem EditProblem::valued(EditFault fault, std::uint8_t value) {
    EditProblem p(fault);
    p.value_ = value;
    return p;
}

// Puts the place in index_ and the bound in count_. For example, slot_out_of_range(7, 3) gives
// index() 7, count() 3 and the text "slot 7 out of range (tile has 3 appended records)".
EditProblem EditProblem::counted(EditFault fault, std::size_t index, std::size_t count) {
    EditProblem p(fault);
    p.index_ = index;
    p.count_ = count;
    return p;
}

// Uses index_ as counted does, but puts the record type in value_ rather than count_, so message()
// reads value() for these variants and count() stays 0.
EditProblem EditProblem::typed_at(EditFault fault, std::size_t index, std::uint8_t rec_type) {
    EditProblem p(fault);
    p.index_ = index;
    p.value_ = rec_type;
    return p;
}

// The map goes in map_, the same field that map_index fills, so map() serves both variants; index_
// and count_ stay 0.
EditProblem EditProblem::no_tile(std::size_t map, std::uint16_t x, std::uint16_t y) {
    EditProblem p(EditFault::NoTile);
    p.map_ = map;
    p.x_ = x;
    p.y_ = y;
    return p;
}

// A fault-only variant carries no values, and every field keeps its default, so all such problems
// of one fault compare equal.
EditProblem EditProblem::tile_cannot_hold_objects() { return EditProblem(EditFault::TileCannotHoldObjects); }

EditProblem EditProblem::category_full(std::uint8_t category) {
    return valued(EditFault::CategoryFull, category);
}

EditProblem EditProblem::creature_category_full() { return EditProblem(EditFault::CreatureCategoryFull); }

EditProblem EditProblem::bad_quadrant(std::uint8_t quadrant) {
    return valued(EditFault::BadQuadrant, quadrant);
}

EditProblem EditProblem::not_loose_item() { return EditProblem(EditFault::NotLooseItem); }

EditProblem EditProblem::record_stream_unavailable() {
    return EditProblem(EditFault::RecordStreamUnavailable);
}

// The text is moved in and appended verbatim after the fixed prefix in message(); this is the only
// variant that fills violation_.
EditProblem EditProblem::linkage(std::string violation) {
    EditProblem p(EditFault::Linkage);
    p.violation_ = std::move(violation);
    return p;
}

EditProblem EditProblem::slot_out_of_range(std::size_t slot, std::size_t count) {
    return counted(EditFault::SlotOutOfRange, slot, count);
}

EditProblem EditProblem::record_not_loose_item(std::size_t slot, std::uint8_t rec_type) {
    return typed_at(EditFault::RecordNotLooseItem, slot, rec_type);
}

EditProblem EditProblem::record_undecodable() { return EditProblem(EditFault::RecordUndecodable); }

EditProblem EditProblem::not_a_creature(std::size_t slot, std::uint8_t rec_type) {
    return typed_at(EditFault::NotACreature, slot, rec_type);
}

EditProblem EditProblem::creature_undecodable() { return EditProblem(EditFault::CreatureUndecodable); }

EditProblem EditProblem::not_a_chest(std::size_t slot, std::uint8_t rec_type) {
    return typed_at(EditFault::NotAChest, slot, rec_type);
}

// The class stays optional so that message() shows an absent class as "None" and a known class as
// "Some(n)", not as a bare number.
EditProblem EditProblem::chest_holds_no_contents(std::size_t slot, std::optional<std::uint8_t> chest_class) {
    EditProblem p(EditFault::ChestHoldsNoContents);
    p.index_ = slot;
    p.chest_class_ = chest_class;
    return p;
}

EditProblem EditProblem::content_type(std::uint8_t rec_type) {
    return valued(EditFault::ContentType, rec_type);
}

EditProblem EditProblem::chest_sub_slot_out_of_range(std::size_t sub_slot, std::size_t count) {
    return counted(EditFault::ChestSubSlotOutOfRange, sub_slot, count);
}

EditProblem EditProblem::sub_record_undecodable() { return EditProblem(EditFault::SubRecordUndecodable); }

EditProblem EditProblem::possession_type(std::uint8_t rec_type) {
    return valued(EditFault::PossessionType, rec_type);
}

EditProblem EditProblem::possession_sub_slot_out_of_range(std::size_t sub_slot, std::size_t count) {
    return counted(EditFault::PossessionSubSlotOutOfRange, sub_slot, count);
}

EditProblem EditProblem::possession_undecodable() { return EditProblem(EditFault::PossessionUndecodable); }

// The tile's floor type goes in value_; the message then names type 4 as the door type it
// expected.
EditProblem EditProblem::not_a_door(std::uint8_t tile_type) { return valued(EditFault::NotADoor, tile_type); }

EditProblem EditProblem::no_floor_bits() { return EditProblem(EditFault::NoFloorBits); }

EditProblem EditProblem::undefined_door_state(std::uint8_t value) {
    return valued(EditFault::UndefinedDoorState, value);
}

// Reuses counted, with the hero in index_ and the party size in count_. For example, (5, 4) reads
// "hero index 5 out of range (party has 4)".
EditProblem EditProblem::hero_index(std::size_t hero, std::size_t party_size) {
    return counted(EditFault::HeroIndex, hero, party_size);
}

// The index is a byte, so it goes in value_ rather than index_, and message() shows it from
// value().
EditProblem EditProblem::slot_index(std::uint8_t index) { return valued(EditFault::SlotIndex, index); }

EditProblem EditProblem::not_holdable(std::uint8_t rec_type) {
    return valued(EditFault::NotHoldable, rec_type);
}

// The map goes in map_ rather than index_, and the map count goes in count_. For example, (9, 6)
// reads "map index 9 out of range (dungeon has 6 maps)".
EditProblem EditProblem::map_index(std::size_t map, std::size_t map_count) {
    EditProblem p(EditFault::MapIndex);
    p.map_ = map;
    p.count_ = map_count;
    return p;
}

// Keeps only the coordinate and the map size, not which map. For example, (40, 3, 32, 32) reads
// "coordinate (40,3) out of range for map (32x32)".
EditProblem EditProblem::coordinate(std::uint16_t x, std::uint16_t y, std::uint16_t width,
                                    std::uint16_t height) {
    EditProblem p(EditFault::Coordinate);
    p.x_ = x;
    p.y_ = y;
    p.width_ = width;
    p.height_ = height;
    return p;
}

EditProblem EditProblem::category_without_records(std::uint8_t category) {
    return valued(EditFault::CategoryWithoutRecords, category);
}

EditProblem EditProblem::joins_fixed_records(std::uint8_t category) {
    return valued(EditFault::JoinsFixedRecords, category);
}

EditProblem EditProblem::record_stream_not_decoded() {
    return EditProblem(EditFault::RecordStreamNotDecoded);
}

namespace {

// "Some(2)" or "None".
std::string shown_class(std::optional<std::uint8_t> chest_class) {
    return chest_class ? fmt::format("Some({})", *chest_class) : std::string("None");
}

} // namespace

// Each case reads only the fields its factory set. For the typed_at variants index() is the slot
// and value() is the record type, so not_a_chest(4, 5) reads "record at slot 4 is type 5, not a
// chest (type 9)".
std::string EditProblem::message() const {
    switch (fault_) {
    case EditFault::NoTile:
        return fmt::format("no tile at map {} ({}, {})", map_, x_, y_);
    case EditFault::TileCannotHoldObjects:
        return "tile cannot hold objects (closing chain is skipped here)";
    case EditFault::CategoryFull:
        return fmt::format("category {} is at its OID index capacity", value_);
    case EditFault::CreatureCategoryFull:
        return "creature category is at its OID index capacity";
    case EditFault::BadQuadrant:
        return fmt::format("quadrant {} out of range (must be 0..=3)", value_);
    case EditFault::NotLooseItem:
        return "object type is not a loose floor item (must be type 5-10)";
    case EditFault::RecordStreamUnavailable:
        return "record stream unavailable: decode_full did not complete";
    case EditFault::Linkage:
        return "linkage invariant violated after edit: " + violation_;
    case EditFault::SlotOutOfRange:
        return fmt::format("slot {} out of range (tile has {} appended records)", index_, count_);
    case EditFault::RecordNotLooseItem:
        return fmt::format("record at slot {} is type {}, not a loose floor item (5..=10)", index_, value_);
    case EditFault::RecordUndecodable:
        return "record at slot does not decode to a known object";
    case EditFault::NotACreature:
        return fmt::format("record at slot {} is type {}, not a creature (type 4)", index_, value_);
    case EditFault::CreatureUndecodable:
        return "creature record does not decode";
    case EditFault::NotAChest:
        return fmt::format("record at slot {} is type {}, not a chest (type 9)", index_, value_);
    case EditFault::ChestHoldsNoContents:
        return fmt::format(
            "chest at slot {} has class {}, which stores no contents (only class-0 chests hold items)",
            index_, shown_class(chest_class_));
    case EditFault::ContentType:
        return fmt::format(
            "content type {} not allowed (must be a loose item 5/6/7/8/10, not a nested chest)", value_);
    case EditFault::ChestSubSlotOutOfRange:
        return fmt::format("sub_slot {} out of range (chest holds {} items)", index_, count_);
    case EditFault::SubRecordUndecodable:
        return "record at sub_slot does not decode to a known object";
    case EditFault::PossessionType:
        return fmt::format("possession type {} not allowed (must be a loose item 5-10)", value_);
    case EditFault::PossessionSubSlotOutOfRange:
        return fmt::format("sub_slot {} out of range (creature holds {} possessions)", index_, count_);
    case EditFault::PossessionUndecodable:
        return "possession at sub_slot does not decode to a known object";
    case EditFault::NotADoor:
        return fmt::format("tile floor type {} is not a door (type 4)", value_);
    case EditFault::NoFloorBits:
        return "door tile has no floor_bits (decode incomplete)";
    case EditFault::UndefinedDoorState:
        return fmt::format("door state value {} is not a known DoorState (6 or 7)", value_);
    case EditFault::HeroIndex:
        return fmt::format("hero index {} out of range (party has {})", index_, count_);
    case EditFault::SlotIndex:
        return fmt::format("inventory slot index {} out of range (0..=29)", value_);
    case EditFault::NotHoldable:
        return fmt::format("object type {} is not a holdable item (expected 5..=10)", value_);
    case EditFault::MapIndex:
        return fmt::format("map index {} out of range (dungeon has {} maps)", map_, count_);
    case EditFault::Coordinate:
        return fmt::format("coordinate ({},{}) out of range for map ({}x{})", x_, y_, width_, height_);
    case EditFault::CategoryWithoutRecords:
        return fmt::format("category {} has no records (must be 0..=10, 14 or 15)", value_);
    case EditFault::JoinsFixedRecords:
        return fmt::format("category {} would join the tile's leading fixed records (types 0..=3), which the "
                           "record stream does not code in full",
                           value_);
    case EditFault::RecordStreamNotDecoded:
        return "record stream not decoded: decode_full did not complete, so the edit would not be written";
    }
    // Reached only when fault_ holds a value none of the cases above matches, since every case
    // returns.
    vek::fail_internal("unknown edit fault");
}

} // namespace vek_saves
