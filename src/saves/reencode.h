// Writing a save from decoded fields: the raw sections of the parsed save as
// they are, and a new bit stream whose head is the gameplay sections encoded
// again, followed either by the encoded record stream or by the stored bits
// from where the new head ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dungeon/dungeon.h"
#include "dungeon/header.h"
#include "saves/gameplay.h"
#include "saves/object_place.h"
#include "saves/party_edit.h"
#include "saves/records/record_stream.h"
#include "saves/save_header.h"
#include "saves/sksave.h"
#include "saves/suppression.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves {

// How much of the stored record stream a decoded save holds.
enum class RecordStreamState : std::uint8_t {
    // Never decoded: a save built for the gameplay road or by hand.
    NotDecoded,
    Whole,
    // A step the full decode lets fail did: its list is empty and the steps
    // after it read from where it stopped. Such a stream is not written back.
    Partial,
};

// The step of the full decode that failed, and its error.
struct RecordStreamGap {
    std::string step;
    SuppressionError error;
};

// A decoded save: made by the full decode, edited in memory, written by
// to_bytes_from_fields.
struct SaveFileFull {
    GameplaySections gameplay;
    RecordStream record_stream;
    // An owned copy of the parsed save the decode started from.
    SaveFile save;
    // Copies of save's dungeon header and save header; the re-encode takes
    // its beta test from `header`.
    vek_dungeon::FileHeader dungeon_header;
    SaveHeader header;
    RecordStreamState record_stream_state = RecordStreamState::NotDecoded;
    // Set with RecordStreamState::Partial.
    std::optional<RecordStreamGap> record_stream_gap;

    // The record stream's refusal to be written back when only part of it
    // was decoded; nothing otherwise.
    std::optional<SuppressionError> partial_stream_error() const;

    // The save with the gameplay head encoded again. With map information, a
    // non-empty tile_chains and one inventory per announced champion, the
    // record stream is written behind the head and the stored bits are
    // copied from phase7_end_bit; otherwise the stored bits are copied from
    // where the new head ends. `archive` may be null. With map information, a
    // partly decoded record stream is refused rather than written with holes,
    // and a decoded one whose inventories no longer match the party rather
    // than passed over. A file written with its record stream is decoded
    // again before it is returned: one that would read back another record
    // stream than `record_stream` is refused, naming the first place (in
    // stream order, a tile by its position) that differs.
    SuppressionResult<std::vector<std::uint8_t>>
    to_bytes_from_fields(const std::optional<vek_dungeon::DungeonMapInfo>& map_info,
                         const vek_graphics::Archive* archive) const;

    // The stored file of `save`, unchanged: gameplay and record_stream are not used.
    std::vector<std::uint8_t> to_bytes() const;

    // ---- editing objects on tiles (object_place) ----
    // `map_info` is the map information of the decode; a tile is (map, x, y),
    // a slot an index into its tile chain's appended records.

    // Appends `record` to the tile's object chain as a new object of
    // `category` in `quadrant` (0 to 3); answers its slot.
    vek::Result<std::size_t, AppendError> append_dynamic_record(const vek_dungeon::DungeonMapInfo& map_info,
                                                                std::size_t map, std::uint16_t x,
                                                                std::uint16_t y, std::uint8_t quadrant,
                                                                std::uint8_t category,
                                                                CheckcodeRecord record);
    // Unlinks the object at `slot` from the tile's chain; its raw record stays.
    vek::Result<CheckcodeRecord, UnlinkError>
    unlink_dynamic_record(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                          std::uint16_t y, std::size_t slot);
    struct TileObject {
        std::size_t slot = 0;
        DungeonObject object;
        // Its index and category from the tile's chain and its quadrant; 0
        // when the chain is shorter than the appended records.
        std::uint16_t oid = 0;
    };
    // The loose items (types 5 to 10) on the tile that decode, by slot.
    vek::Result<std::vector<TileObject>, ObjectQueryError>
    tile_objects(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                 std::uint16_t y) const;
    vek::Result<std::size_t, ObjectAddError> add_object(const vek_dungeon::DungeonMapInfo& map_info,
                                                        std::size_t map, std::uint16_t x, std::uint16_t y,
                                                        std::uint8_t quadrant, const DungeonObject& object);
    vek::Result<DungeonObject, ObjectRemoveError> remove_object(const vek_dungeon::DungeonMapInfo& map_info,
                                                                std::size_t map, std::uint16_t x,
                                                                std::uint16_t y, std::size_t slot);
    vek::Result<std::size_t, CreatureSpawnError>
    spawn_creature(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                   std::uint16_t y, std::uint8_t quadrant, std::uint8_t species,
                   const vek_dungeon::Creature& creature_template);
    // The creature and those of its possessions that decode; the possessions leave with it.
    vek::Result<std::pair<vek_dungeon::Creature, std::vector<DungeonObject>>, CreatureDespawnError>
    despawn_creature(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                     std::uint16_t y, std::size_t slot);

    // ---- chests, possessions and doors (object_place); the record stream only ----

    // (sub slot, object) of each content that decodes.
    vek::Result<std::vector<std::pair<std::size_t, DungeonObject>>, ChestQueryError>
    chest_contents(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                   std::uint16_t y, std::size_t slot) const;
    vek::Result<std::size_t, ChestAddError> add_to_chest(const vek_dungeon::DungeonMapInfo& map_info,
                                                         std::size_t map, std::uint16_t x, std::uint16_t y,
                                                         std::size_t slot, const DungeonObject& object);
    vek::Result<DungeonObject, ChestRemoveError>
    remove_from_chest(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                      std::uint16_t y, std::size_t slot, std::size_t sub_slot);
    vek::Result<std::vector<std::pair<std::size_t, DungeonObject>>, CreatureQueryError>
    creature_possessions(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                         std::uint16_t y, std::size_t slot) const;
    // `archive` (may be null) decides whether the creature's possessions carry
    // an index offset, as the re-encode with it will code them.
    vek::Result<std::size_t, CreatureAddError>
    add_to_creature(const vek_dungeon::DungeonMapInfo& map_info, const vek_graphics::Archive* archive,
                    std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot,
                    std::uint8_t quadrant, const DungeonObject& object);
    vek::Result<DungeonObject, CreatureRemoveError>
    remove_from_creature(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                         std::uint16_t y, std::size_t slot, std::size_t sub_slot);
    vek::Result<DoorState, DoorQueryError> door_state(const vek_dungeon::DungeonMapInfo& map_info,
                                                      std::size_t map, std::uint16_t x,
                                                      std::uint16_t y) const;
    vek::Result<void, DoorSetError> set_door_state(const vek_dungeon::DungeonMapInfo& map_info,
                                                   std::size_t map, std::uint16_t x, std::uint16_t y,
                                                   DoorState state);

    // ---- party inventory and cursor item (party_edit) ----

    // The record in the hero's slot (null when empty), borrowed from this save.
    vek::Result<const CheckcodeRecord*, InventoryError> inventory_item(std::size_t hero,
                                                                       const InventorySlot& slot) const;
    // Puts the item in the slot, or empties it.
    vek::Result<void, InventoryError> set_inventory_item(std::size_t hero, const InventorySlot& slot,
                                                         const std::optional<DungeonObject>& item);
    // Puts the item on the cursor, or takes the cursor's item away.
    vek::Result<void, PartyEditError> set_cursor_item(const std::optional<DungeonObject>& item);
};

} // namespace vek_saves
