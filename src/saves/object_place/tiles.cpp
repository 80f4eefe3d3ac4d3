// Objects on tiles: appending to and unlinking from a tile's object chain,
// in the record stream and in the save's object index at once, and the
// operations on loose items and creatures built on them.
#include "dungeon/tile.h"
#include "saves/linkage.h"
#include "saves/object_place/lookup.h"
#include "saves/records/stream_edit.h"
#include "saves/records/tile_walker.h"
#include "saves/reencode.h"

namespace vek_saves {

namespace {

// Categories 0 to 3 are the fixed records that lead a tile's chain; the record stream's appended
// records for the tile start after the run of them.
constexpr std::uint8_t last_fixed_category = 3;
// Object ids hold the record index in 10 bits.
constexpr std::uint16_t category_cap = 1024;

// Where a tile's object chain stands in the save's sections.
struct ChainPlace {
    // The tile's objects in chain order.
    std::vector<ChainEntry> chain;
    // How many lead the chain with categories 0 to 3: the tile's fixed records.
    std::size_t fixed = 0;
    // Where the tile's chain head stands, or would be inserted, in obj_list.
    std::optional<std::size_t> head_index;
    // The tile's column in obj_link_arrays.
    std::size_t column = 0;
    // The has-object bit of the tile as the save holds it.
    bool holds_objects = false;
    // The tile's byte in the save's map data.
    std::optional<std::size_t> tile_position;
};

// Reads everything an edit needs from the save's sections as they stand. It is called again for
// each edit, because an append or unlink changes obj_list, the link arrays and the chain. column
// stays 0 when the tile has no head position.
ChainPlace chain_place(const SaveFile& save, const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                       std::uint16_t x, std::uint16_t y) {
    const TileChainWalker walker(save.obj_link_arrays, save.obj_list, save.raw_record_arrays, save.big_endian,
                                 save.save_map_info(map_info));
    ChainPlace place;
    auto it = walker.walk(map, x, y);
    while (const auto entry = it.next())
        place.chain.push_back(*entry);
    // Only the leading run counts: for chain categories [2, 3, 5, 0], fixed is 2 and the trailing
    // 0 counts as an appended object.
    while (place.fixed < place.chain.size() && place.chain[place.fixed].category <= last_fixed_category)
        ++place.fixed;
    place.head_index = walker.chain_head_index(map, x, y);
    // The tile's column is its map's first column plus x, e.g. column start 40 and x 3 give column
    // 43.
    if (place.head_index) place.column = std::size_t{walker.column_starts()[map]} + x;
    const auto tile = walker.tile_byte(map, x, y);
    place.holds_objects = tile && (*tile & vek_dungeon::Tile::has_objects_bit) != 0;
    place.tile_position = save_tile_position(save, map_info, map, x, y);
    return place;
}

// Packs quadrant into bits 15–14, category into bits 13–10 and index into bits 9–0; index 5,
// category 4, quadrant 2 give 32768 + 4096 + 5 = 36869.
std::uint16_t object_id(std::uint16_t index, std::uint8_t category, std::uint8_t quadrant) {
    return static_cast<std::uint16_t>((quadrant & 3u) << 14 | (category & 0xFu) << 10 | (index & 0x3FFu));
}

// A nonzero record size here also keeps the division by record_size in append_dynamic_record from
// dividing by zero.
bool has_records(std::uint8_t category) {
    return category < RawRecordArrays::category_count && record_size(category) != 0;
}

// Whether the changes an append makes to the save's sections can all be
// made: the new object is linked behind the chain's last object, written
// over an end-marker head, or inserted as the tile's first head.
bool append_fits(const SaveFile& save, const ChainPlace& place) {
    // Without a head position nothing can be linked or inserted.
    if (!place.head_index) return false;
    // A non-empty chain is extended through its last object's next word, so that word must be
    // readable.
    if (!place.chain.empty()) {
        const ChainEntry last = place.chain.back();
        return read_record_next_oid(save.raw_record_arrays, last.category, last.index, save.big_endian)
            .has_value();
    }
    // obj_list holds two-byte heads.
    const std::size_t heads = save.obj_list.size() / 2;
    // An empty chain on a tile whose bit is set means its head is an end marker already stored, so
    // the index must name an existing head.
    if (place.holds_objects) return *place.head_index < heads;
    // Otherwise a head is inserted: the index may equal the count (insertion at the end), and the
    // tile byte must exist so its bit can be set.
    return *place.head_index <= heads && place.tile_position.has_value();
}

// Whether unlinking entry `at` of the chain can be done: a last object
// takes the tile's head and has-object bit with it.
bool unlink_fits(const SaveFile& save, const ChainPlace& place, std::size_t at) {
    // Removing the only object also removes its head and clears the tile's bit, so the head must
    // exist and the tile byte must be known; a longer chain only relinks.
    if (!place.head_index || at >= place.chain.size()) return false;
    if (place.chain.size() > 1) return true;
    return *place.head_index < save.obj_list.size() / 2 && place.tile_position.has_value();
}

// Checks the whole save's linkage after an edit and turns its error into the operation's error
// type.
template <class Error>
vek::Result<void, Error> checked_linkage(const SaveFileFull& full,
                                         const vek_dungeon::DungeonMapInfo& map_info) {
    auto valid = validate_linkage(full.save, map_info);
    if (!valid) return vek::unexpected(EditProblem::linkage(std::move(valid).error()));
    return {};
}

} // namespace

// Checks all refusals before changing anything, then links the new record at the end of the tile's
// chain in the save's sections and adds it to the tile's appended records, returning the slot
// put_record gives.
vek::Result<std::size_t, AppendError>
SaveFileFull::append_dynamic_record(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                                    std::uint16_t x, std::uint16_t y, std::uint8_t quadrant,
                                    std::uint8_t category, CheckcodeRecord record) {
    if (record_stream.tile_chains.empty()) return vek::unexpected(EditProblem::record_stream_unavailable());
    if (quadrant > 3) return vek::unexpected(EditProblem::bad_quadrant(quadrant));
    auto tile = edit::tile_chain_at(record_stream, map, x, y);
    if (!tile) return vek::unexpected(std::move(tile).error());
    // Tiles whose chain the record stream does not read cannot take appended records.
    if (!(*tile)->should_read_chain) return vek::unexpected(EditProblem::tile_cannot_hold_objects());
    if (!has_records(category)) return vek::unexpected(EditProblem::category_without_records(category));
    auto& array = save.raw_record_arrays.arrays[category];
    // A 10-bit index allows 1024 records: a category with 4-byte records is full at 4096 bytes.
    if (array.size() / record_size(category) >= category_cap)
        return vek::unexpected(EditProblem::category_full(category));
    const ChainPlace place = chain_place(save, map_info, map, x, y);
    // A place that append_fits refuses is reported as an unavailable record stream.
    if (!append_fits(save, place)) return vek::unexpected(EditProblem::record_stream_unavailable());
    // The record stream codes a tile's leading doors, teleporters, texts and
    // actuators from the stored records, only in part.
    if (category <= last_fixed_category && place.fixed == place.chain.size())
        return vek::unexpected(EditProblem::joins_fixed_records(category));

    // The count was checked against the cap above, so the capped allocation yields an index.
    const std::uint16_t index = alloc_raw_record_capped(array, record_size(category), category_cap).value();
    const std::uint16_t oid = object_id(index, category, quadrant);
    auto& arrays = save.raw_record_arrays;
    // The new record ends the chain, so its next word is the end marker before anything points to
    // it.
    write_record_next_oid(arrays, category, index, OBJECT_END_MARKER, save.big_endian);
    if (!place.chain.empty()) {
        const ChainEntry last = place.chain.back();
        write_record_next_oid(arrays, last.category, last.index, oid, save.big_endian);
    } else if (place.holds_objects) {
        // The tile has its head already (an end marker): it takes the new object.
        set_obj_list_entry(save.obj_list, *place.head_index, oid, save.big_endian);
    } else {
        // Inserting a head shifts the later heads, so the link columns are adjusted by one from
        // this tile's column, and the tile's has-object bit is set.
        obj_list_insert(save.obj_list, *place.head_index, oid, save.big_endian);
        columns_adjust(save.obj_link_arrays, place.column, 1, save.big_endian);
        save.map_data[*place.tile_position] |= vek_dungeon::Tile::has_objects_bit;
    }
    // The stream record is added only after the sections are relinked; the linkage check then
    // covers both.
    const std::size_t slot = put_record(record_stream, (*tile)->appended_records.records, std::move(record));
    if (auto r = checked_linkage<AppendError>(*this, map_info); !r)
        return vek::unexpected(std::move(r).error());
    return slot;
}

vek::Result<CheckcodeRecord, UnlinkError>
SaveFileFull::unlink_dynamic_record(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                                    std::uint16_t x, std::uint16_t y, std::size_t slot) {
    auto tile = edit::tile_chain_at(record_stream, map, x, y);
    if (!tile) return vek::unexpected(std::move(tile).error());
    auto& records = (*tile)->appended_records.records;
    if (slot >= records.size()) return vek::unexpected(EditProblem::slot_out_of_range(slot, records.size()));
    const ChainPlace place = chain_place(save, map_info, map, x, y);
    // Appended record k is chain entry fixed + k: with 2 fixed records, slot 1 is chain entry 3.
    const std::size_t at = place.fixed + slot;
    if (!unlink_fits(save, place, at)) return vek::unexpected(EditProblem::record_stream_unavailable());
    // A door, teleporter, text or actuator behind the first object after the
    // fixed records would become one of them.
    if (at == place.fixed && at + 1 < place.chain.size() &&
        place.chain[at + 1].category <= last_fixed_category)
        return vek::unexpected(EditProblem::joins_fixed_records(place.chain[at + 1].category));

    const ChainEntry entry = place.chain[at];
    // What follows the removed object is relinked to its predecessor or head; an unreadable next
    // word counts as the end marker.
    const std::uint16_t next =
        read_record_next_oid(save.raw_record_arrays, entry.category, entry.index, save.big_endian)
            .value_or(OBJECT_END_MARKER);
    // The sole object takes its head with it: the head is removed, the columns shift back by one
    // and the tile's bit is cleared.
    if (place.chain.size() == 1) {
        obj_list_remove(save.obj_list, *place.head_index);
        columns_adjust(save.obj_link_arrays, place.column, -1, save.big_endian);
        save.map_data[*place.tile_position] &= static_cast<std::uint8_t>(~vek_dungeon::Tile::has_objects_bit);
    } else if (at > 0) {
        // The object before it was followed to reach it, so its record is there.
        const ChainEntry before = place.chain[at - 1];
        vek::ensure(write_record_next_oid(save.raw_record_arrays, before.category, before.index, next,
                                          save.big_endian),
                    "a chain object's record lies in its array");
    } else {
        // The first object of a chain without fixed records is replaced at the head by its
        // successor.
        set_obj_list_entry(save.obj_list, *place.head_index, next, save.big_endian);
    }
    // The stream record is taken only after the sections are relinked, then the linkage is
    // checked.
    CheckcodeRecord removed = take_record(record_stream, records, slot);
    if (auto r = checked_linkage<UnlinkError>(*this, map_info); !r)
        return vek::unexpected(std::move(r).error());
    return removed;
}

// Lists the tile's loose items with their appended slot, decoded object and object id; records
// that are not loose items or do not decode are skipped, but k keeps counting, so each returned
// slot can be passed to remove_object.
vek::Result<std::vector<SaveFileFull::TileObject>, ObjectQueryError>
SaveFileFull::tile_objects(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                           std::uint16_t y) const {
    auto tile = edit::tile_chain_at(record_stream, map, x, y);
    if (!tile) return vek::unexpected(std::move(tile).error());
    const ChainPlace place = chain_place(save, map_info, map, x, y);
    const auto& records = (*tile)->appended_records.records;
    std::vector<TileObject> out;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const CheckcodeRecord& record = records[k];
        if (!edit::is_loose_item(record.rec_type)) continue;
        auto object = record.decode_object(save.big_endian);
        if (!object) continue;
        std::uint16_t oid = 0;
        // fixed never exceeds the chain's length, so this does not wrap; an appended record
        // without a chain entry gets id 0.
        if (k < place.chain.size() - place.fixed) {
            const ChainEntry entry = place.chain[place.fixed + k];
            // The quadrant comes from the record's index_offset, 0 when it has none.
            oid = object_id(entry.index, entry.category, record.index_offset.value_or(0));
        }
        out.push_back({k, std::move(*object), oid});
    }
    return out;
}

vek::Result<std::size_t, ObjectAddError> SaveFileFull::add_object(const vek_dungeon::DungeonMapInfo& map_info,
                                                                  std::size_t map, std::uint16_t x,
                                                                  std::uint16_t y, std::uint8_t quadrant,
                                                                  const DungeonObject& object) {
    const std::uint8_t type = rec_type_of(object);
    if (!edit::is_loose_item(type)) return vek::unexpected(EditProblem::not_loose_item());
    auto record = make_loose_item_record(object, quadrant, save.big_endian);
    if (!record) return vek::unexpected(std::move(record).error());
    // A loose item's category is its record type (5 to 10).
    auto slot = append_dynamic_record(map_info, map, x, y, quadrant, type, std::move(*record));
    if (!slot) return vek::unexpected(slot.error().problem());
    return *slot;
}

vek::Result<DungeonObject, ObjectRemoveError>
SaveFileFull::remove_object(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                            std::uint16_t y, std::size_t slot) {
    // The slot is checked, and the record decoded, before unlinking, so a refused removal leaves
    // the save unchanged.
    auto at = edit::record_at(record_stream, map, x, y, slot);
    if (!at) return vek::unexpected(std::move(at).error());
    const CheckcodeRecord& record = **at;
    if (!edit::is_loose_item(record.rec_type))
        return vek::unexpected(EditProblem::record_not_loose_item(slot, record.rec_type));
    if (!record.decode_object(save.big_endian)) return vek::unexpected(EditProblem::record_undecodable());
    auto removed = unlink_dynamic_record(map_info, map, x, y, slot);
    if (!removed) return vek::unexpected(removed.error().problem());
    // The object is decoded again from the record that was taken out of the stream.
    auto object = removed->decode_object(save.big_endian);
    if (!object) return vek::unexpected(EditProblem::record_undecodable());
    return std::move(*object);
}

vek::Result<std::size_t, CreatureSpawnError>
SaveFileFull::spawn_creature(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                             std::uint16_t y, std::uint8_t quadrant, std::uint8_t species,
                             const vek_dungeon::Creature& creature_template) {
    CheckcodeRecord record = make_creature_record(species, creature_template, save.big_endian);
    auto slot = append_dynamic_record(map_info, map, x, y, quadrant, edit::creature_type, std::move(record));
    if (!slot) {
        // A full creature category gets its own error; every other append error passes through.
        if (slot.error().kind() == EditFault::CategoryFull)
            return vek::unexpected(EditProblem::creature_category_full());
        return vek::unexpected(slot.error().problem());
    }
    return *slot;
}

// Returns the creature and those of its held objects that decode, in sub-record order.
vek::Result<std::pair<vek_dungeon::Creature, std::vector<DungeonObject>>, CreatureDespawnError>
SaveFileFull::despawn_creature(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map, std::uint16_t x,
                               std::uint16_t y, std::size_t slot) {
    const auto creature_of = [this](const CheckcodeRecord& record) -> std::optional<vek_dungeon::Creature> {
        auto object = record.decode_object(save.big_endian);
        if (!object || !std::holds_alternative<vek_dungeon::Creature>(*object)) return std::nullopt;
        return std::get<vek_dungeon::Creature>(*object);
    };
    auto at = edit::record_at(record_stream, map, x, y, slot);
    if (!at) return vek::unexpected(std::move(at).error());
    if ((*at)->rec_type != edit::creature_type)
        return vek::unexpected(EditProblem::not_a_creature(slot, (*at)->rec_type));
    // The creature is checked before unlinking, so a record that does not decode stays in place.
    if (!creature_of(**at)) return vek::unexpected(EditProblem::creature_undecodable());
    auto removed = unlink_dynamic_record(map_info, map, x, y, slot);
    if (!removed) return vek::unexpected(removed.error().problem());
    auto creature = creature_of(*removed);
    if (!creature) return vek::unexpected(EditProblem::creature_undecodable());
    std::vector<DungeonObject> possessions;
    // Held objects that do not decode are dropped; their indices are not used.
    for (auto& [k, object] : edit::decoded(removed->sub_records, save.big_endian))
        possessions.push_back(std::move(object));
    return std::pair{std::move(*creature), std::move(possessions)};
}

} // namespace vek_saves
