// Inside the objects on a tile: a chest's contents and a creature's
// possessions (the nested records of the chest's or creature's record), and
// the state of a door tile (its tile entry's floor bits). These change the
// record stream only: no raw record, object id or tile byte is touched.
#include "dungeon/tile.h"
#include "saves/class_masks.h"
#include "saves/linkage.h"
#include "saves/object_place/lookup.h"
#include "saves/records/stream_edit.h"
#include "saves/reencode.h"

namespace vek_saves {

namespace {

// Example: floor bits 0x0C masked with 7 give 4, which is Closed.
constexpr std::uint8_t door_state_mask = 7;
// The masked values 0 to 5 are the DoorState values; 6 and 7 are refused.
constexpr std::uint8_t door_state_count = 6;

// The record at the slot, required to be of `rec_type` (NotAChest or NotACreature).
template <class Stream>
auto typed_record_at(Stream& stream, std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot,
                     std::uint8_t rec_type) -> decltype(edit::record_at(stream, map, x, y, slot)) {
    // Lookup errors from record_at pass through unchanged, and a record of the wanted type is
    // returned as found.
    auto at = edit::record_at(stream, map, x, y, slot);
    if (!at || (*at)->rec_type == rec_type) return at;
    const std::uint8_t found = (*at)->rec_type;
    // Any wanted type other than chest_type is reported as not_a_creature, so callers pass only
    // chest_type or creature_type.
    if (rec_type == edit::chest_type) return vek::unexpected(EditProblem::not_a_chest(slot, found));
    return vek::unexpected(EditProblem::not_a_creature(slot, found));
}

// The tile byte the record stream was coded with: the save's own where its
// map data holds the map, else that of the map information; nothing outside it.
std::optional<std::uint8_t> coded_tile_byte(const SaveFile& save, const vek_dungeon::DungeonMapInfo& map_info,
                                            std::size_t map, std::uint16_t x, std::uint16_t y) {
    // The save's map data is tried first; the map information is used only when save_tile_position
    // cannot place the tile there.
    if (const auto at = save_tile_position(save, map_info, map, x, y)) return save.map_data[*at];
    if (map >= map_info.size()) return std::nullopt;
    const auto& info = map_info[map];
    if (x >= info.width || y >= info.height) return std::nullopt;
    // The same column-by-column order as save_tile_position: x times height plus y.
    const std::size_t t = std::size_t{x} * info.height + y;
    if (t >= info.tiles.size()) return std::nullopt;
    return info.tiles[t];
}

// The door tile's entry: the lookups, then a door's tile type.
template <class Stream>
auto door_tile_at(const SaveFile& save, Stream& stream, const vek_dungeon::DungeonMapInfo& map_info,
                  std::size_t map, std::uint16_t x, std::uint16_t y)
    -> decltype(edit::tile_chain_at(stream, map, x, y)) {
    // The tile chain is looked up first, so its lookup error wins over a missing tile byte or a
    // tile that is not a door.
    auto tile = edit::tile_chain_at(stream, map, x, y);
    if (!tile) return tile;
    const auto byte = coded_tile_byte(save, map_info, map, x, y);
    if (!byte) return vek::unexpected(EditProblem::no_tile(map, x, y));
    // The tile type comes from the byte the record stream was coded with, which may be the map
    // information's fallback byte.
    const vek_dungeon::TileType type = vek_dungeon::Tile{*byte}.tile_type();
    if (type != vek_dungeon::TileType::Door)
        return vek::unexpected(EditProblem::not_a_door(static_cast<std::uint8_t>(type)));
    return tile;
}

// Removes nested record `sub_slot` of `holder` and decodes it; `out_of_range`
// and `undecodable` make the errors (the record stays removed when it does
// not decode).
template <class OutOfRange, class Undecodable>
vek::Result<DungeonObject, EditProblem> take_nested(RecordStream& stream, CheckcodeRecord& holder,
                                                    std::size_t sub_slot, bool big_endian,
                                                    OutOfRange out_of_range, Undecodable undecodable) {
    auto& subs = holder.sub_records;
    // The error carries both the slot asked for and the count. Example: with 3 nested records,
    // sub_slot 3 gives out_of_range(3, 3).
    if (sub_slot >= subs.size()) return vek::unexpected(out_of_range(sub_slot, subs.size()));
    // The record is removed before it is decoded, which is why a record that fails to decode is
    // gone when the error comes back.
    const CheckcodeRecord removed = take_record(stream, subs, sub_slot);
    auto object = removed.decode_object(big_endian);
    if (!object) return vek::unexpected(undecodable());
    return std::move(*object);
}

} // namespace

vek::Result<std::vector<std::pair<std::size_t, DungeonObject>>, ChestQueryError>
SaveFileFull::chest_contents(const vek_dungeon::DungeonMapInfo&, std::size_t map, std::uint16_t x,
                             std::uint16_t y, std::size_t slot) const {
    // A missing tile, a slot out of range or a record that is not a chest become the matching
    // ChestQueryError.
    auto chest = typed_record_at(record_stream, map, x, y, slot, edit::chest_type);
    if (!chest) return vek::unexpected(std::move(chest).error());
    // Each nested record is paired with its place among the chest's sub-records.
    return edit::decoded((*chest)->sub_records, save.big_endian);
}

vek::Result<std::size_t, ChestAddError> SaveFileFull::add_to_chest(const vek_dungeon::DungeonMapInfo&,
                                                                   std::size_t map, std::uint16_t x,
                                                                   std::uint16_t y, std::size_t slot,
                                                                   const DungeonObject& object) {
    // An empty tile_chains list means no record stream was decoded, so nothing can be added and
    // nothing else is reported.
    if (record_stream.tile_chains.empty()) return vek::unexpected(EditProblem::record_stream_unavailable());
    // The record is built before the chest is looked up, so an object a chest cannot hold is
    // refused whatever the slot holds.
    auto record = make_contained_item_record(object, save.big_endian);
    if (!record) return vek::unexpected(std::move(record).error());
    auto chest = typed_record_at(record_stream, map, x, y, slot, edit::chest_type);
    if (!chest) return vek::unexpected(std::move(chest).error());
    // Only a class-0 chest's contents are kept.
    if ((*chest)->chest_class != std::optional<std::uint8_t>(0))
        return vek::unexpected(EditProblem::chest_holds_no_contents(slot, (*chest)->chest_class));
    // The answer is whatever put_record returns for the new record among the chest's nested
    // records.
    return put_record(record_stream, (*chest)->sub_records, std::move(*record));
}

vek::Result<DungeonObject, ChestRemoveError>
SaveFileFull::remove_from_chest(const vek_dungeon::DungeonMapInfo&, std::size_t map, std::uint16_t x,
                                std::uint16_t y, std::size_t slot, std::size_t sub_slot) {
    auto chest = typed_record_at(record_stream, map, x, y, slot, edit::chest_type);
    if (!chest) return vek::unexpected(std::move(chest).error());
    // The error constructors are passed as functions, so one helper serves both chests and
    // creatures.
    auto object = take_nested(record_stream, **chest, sub_slot, save.big_endian,
                              EditProblem::chest_sub_slot_out_of_range, EditProblem::sub_record_undecodable);
    if (!object) return vek::unexpected(std::move(object).error());
    return std::move(*object);
}

vek::Result<std::vector<std::pair<std::size_t, DungeonObject>>, CreatureQueryError>
SaveFileFull::creature_possessions(const vek_dungeon::DungeonMapInfo&, std::size_t map, std::uint16_t x,
                                   std::uint16_t y, std::size_t slot) const {
    auto creature = typed_record_at(record_stream, map, x, y, slot, edit::creature_type);
    if (!creature) return vek::unexpected(std::move(creature).error());
    return edit::decoded((*creature)->sub_records, save.big_endian);
}

vek::Result<std::size_t, CreatureAddError>
SaveFileFull::add_to_creature(const vek_dungeon::DungeonMapInfo&, const vek_graphics::Archive* archive,
                              std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot,
                              std::uint8_t quadrant, const DungeonObject& object) {
    if (record_stream.tile_chains.empty()) return vek::unexpected(EditProblem::record_stream_unavailable());
    // The quadrant is checked for every creature, even one whose possessions end up carrying no
    // index offset.
    if (quadrant > 3) return vek::unexpected(EditProblem::bad_quadrant(quadrant));
    const std::uint8_t type = rec_type_of(object);
    // The possession type is checked before the creature lookup, so a wrong object type is
    // reported first.
    if (!edit::is_loose_item(type)) return vek::unexpected(EditProblem::possession_type(type));
    auto creature = typed_record_at(record_stream, map, x, y, slot, edit::creature_type);
    if (!creature) return vek::unexpected(std::move(creature).error());

    // A creature's possessions carry index offsets exactly when its species
    // bit is set, from the archive's mask or, without one, the species' lowest bit.
    const unsigned species = (*creature)->ai_spec_flags.value_or(0) & 0x7Fu;
    const bool species_bit =
        archive != nullptr
            ? (compute_creature_alt_species_mask(*archive)[species / 8] >> (species % 8) & 1u) != 0
            : (species & 1u) != 0;
    auto record = make_possession_record(object, save.big_endian,
                                         species_bit ? std::optional<std::uint8_t>(quadrant) : std::nullopt);
    if (!record) return vek::unexpected(std::move(record).error());
    return put_record(record_stream, (*creature)->sub_records, std::move(*record));
}

vek::Result<DungeonObject, CreatureRemoveError>
SaveFileFull::remove_from_creature(const vek_dungeon::DungeonMapInfo&, std::size_t map, std::uint16_t x,
                                   std::uint16_t y, std::size_t slot, std::size_t sub_slot) {
    auto creature = typed_record_at(record_stream, map, x, y, slot, edit::creature_type);
    if (!creature) return vek::unexpected(std::move(creature).error());
    // Same pattern as remove_from_chest, with the possession-specific errors.
    auto object =
        take_nested(record_stream, **creature, sub_slot, save.big_endian,
                    EditProblem::possession_sub_slot_out_of_range, EditProblem::possession_undecodable);
    if (!object) return vek::unexpected(std::move(object).error());
    return std::move(*object);
}

vek::Result<DoorState, DoorQueryError> SaveFileFull::door_state(const vek_dungeon::DungeonMapInfo& map_info,
                                                                std::size_t map, std::uint16_t x,
                                                                std::uint16_t y) const {
    auto tile = door_tile_at(save, record_stream, map_info, map, x, y);
    if (!tile) return vek::unexpected(std::move(tile).error());
    const auto& floor_bits = (*tile)->floor_bits;
    // A tile entry with no floor bits has no door state to read.
    if (!floor_bits) return vek::unexpected(EditProblem::no_floor_bits());
    const auto value = static_cast<std::uint8_t>(*floor_bits & door_state_mask);
    // Example: floor bits 0x0E mask to 6, which is refused as undefined.
    if (value >= door_state_count) return vek::unexpected(EditProblem::undefined_door_state(value));
    return static_cast<DoorState>(value);
}

vek::Result<void, DoorSetError> SaveFileFull::set_door_state(const vek_dungeon::DungeonMapInfo& map_info,
                                                             std::size_t map, std::uint16_t x,
                                                             std::uint16_t y, DoorState state) {
    auto tile = door_tile_at(save, record_stream, map_info, map, x, y);
    if (!tile) return vek::unexpected(std::move(tile).error());
    const auto value = static_cast<std::uint8_t>(state);
    // Guards against DoorState values cast from numbers outside the six states, which would
    // otherwise be stored as they are.
    vek::ensure(value < door_state_count, "a door state of the six");
    (*tile)->floor_bits = value;
    // Only the record stream changes; the tile byte in the save's map data is left as it was.
    return {};
}

} // namespace vek_saves
