// Editing the objects on the tiles of a decoded save (the operations are
// methods of SaveFileFull): the loose items on a tile, creatures, the
// contents of chests, the possessions of creatures and the state of doors.
//
// An object on a tile lives in two places: as a coded record among the tile
// chain's appended records (what the re-encode writes into the bit stream),
// and as a record slot of its category in the save's raw record arrays,
// linked into the tile's object chain (its first word, the chain head in
// obj_list, the column starts and the tile's has-object bit). Adding and
// removing objects on a tile changes both and checks the object index
// afterwards, reporting a violation without undoing the change. A chest's
// contents, a creature's possessions and a door's state live in the record
// stream only. The edited save is written with to_bytes_from_fields, given
// the map information and archive of the decode.
#pragma once

#include <cstdint>
#include <optional>

#include "dungeon/records/creature.h"
#include "saves/checkcode.h"
#include "saves/edit_error.h"
#include "support/result.h"

namespace vek_saves {

using AppendError =
    EditError<struct AppendErrorTag, EditFault::NoTile, EditFault::TileCannotHoldObjects,
              EditFault::CategoryFull, EditFault::BadQuadrant, EditFault::RecordStreamUnavailable,
              EditFault::Linkage, EditFault::CategoryWithoutRecords, EditFault::JoinsFixedRecords>;
using UnlinkError =
    EditError<struct UnlinkErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
              EditFault::RecordStreamUnavailable, EditFault::Linkage, EditFault::JoinsFixedRecords>;
using ObjectQueryError =
    EditError<struct ObjectQueryErrorTag, EditFault::NoTile, EditFault::RecordStreamUnavailable>;
using ObjectAddError =
    EditError<struct ObjectAddErrorTag, EditFault::NoTile, EditFault::TileCannotHoldObjects,
              EditFault::CategoryFull, EditFault::BadQuadrant, EditFault::NotLooseItem,
              EditFault::RecordStreamUnavailable, EditFault::Linkage>;
using ObjectRemoveError =
    EditError<struct ObjectRemoveErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
              EditFault::RecordNotLooseItem, EditFault::RecordUndecodable, EditFault::RecordStreamUnavailable,
              EditFault::Linkage, EditFault::JoinsFixedRecords>;
using CreatureSpawnError =
    EditError<struct CreatureSpawnErrorTag, EditFault::NoTile, EditFault::TileCannotHoldObjects,
              EditFault::CreatureCategoryFull, EditFault::BadQuadrant, EditFault::RecordStreamUnavailable,
              EditFault::Linkage>;
using CreatureDespawnError =
    EditError<struct CreatureDespawnErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
              EditFault::NotACreature, EditFault::CreatureUndecodable, EditFault::RecordStreamUnavailable,
              EditFault::Linkage, EditFault::JoinsFixedRecords>;

using ChestQueryError = EditError<struct ChestQueryErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
                                  EditFault::NotAChest, EditFault::RecordStreamUnavailable>;
using ChestAddError =
    EditError<struct ChestAddErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange, EditFault::NotAChest,
              EditFault::ChestHoldsNoContents, EditFault::ContentType, EditFault::RecordStreamUnavailable>;
using ChestRemoveError = EditError<struct ChestRemoveErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
                                   EditFault::NotAChest, EditFault::ChestSubSlotOutOfRange,
                                   EditFault::SubRecordUndecodable, EditFault::RecordStreamUnavailable>;
using CreatureQueryError =
    EditError<struct CreatureQueryErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
              EditFault::NotACreature, EditFault::RecordStreamUnavailable>;
using CreatureAddError = EditError<struct CreatureAddErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
                                   EditFault::NotACreature, EditFault::BadQuadrant, EditFault::PossessionType,
                                   EditFault::RecordStreamUnavailable>;
using CreatureRemoveError =
    EditError<struct CreatureRemoveErrorTag, EditFault::NoTile, EditFault::SlotOutOfRange,
              EditFault::NotACreature, EditFault::PossessionSubSlotOutOfRange,
              EditFault::PossessionUndecodable, EditFault::RecordStreamUnavailable>;
using DoorQueryError =
    EditError<struct DoorQueryErrorTag, EditFault::RecordStreamUnavailable, EditFault::NoTile,
              EditFault::NotADoor, EditFault::NoFloorBits, EditFault::UndefinedDoorState>;
using DoorSetError = EditError<struct DoorSetErrorTag, EditFault::RecordStreamUnavailable, EditFault::NoTile,
                               EditFault::NotADoor>;

// A door tile's state: the low three bits of its floor bits (6 and 7 are none).
enum class DoorState : std::uint8_t {
    Open = 0,
    OneQuarterClosed = 1,
    HalfClosed = 2,
    ThreeQuartersClosed = 3,
    Closed = 4,
    Destroyed = 5,
};

// A creature of `species` (its low 7 bits) for a tile chain: the template's
// hit points, animation, trigger and direction words; its links, type and
// id zero (the species travels in the coded species value only).
CheckcodeRecord make_creature_record(std::uint8_t species, const vek_dungeon::Creature& creature_template,
                                     bool big_endian);
// A loose item (types 5 to 10) for a tile chain, its index offset the quadrant.
vek::Result<CheckcodeRecord, ObjectAddError> make_loose_item_record(const DungeonObject& object,
                                                                    std::uint8_t quadrant, bool big_endian);
// A creature's possession (types 5 to 10), with the given index offset.
vek::Result<CheckcodeRecord, CreatureAddError>
make_possession_record(const DungeonObject& object, bool big_endian,
                       std::optional<std::uint8_t> index_offset);
// A chest's content (types 5, 6, 7, 8, 10).
vek::Result<CheckcodeRecord, ChestAddError> make_contained_item_record(const DungeonObject& object,
                                                                       bool big_endian);

} // namespace vek_saves
