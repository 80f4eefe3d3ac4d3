// The object index of a save and the primitives that change it. A save, like
// the dungeon file, says which tiles carry objects and where their chains
// begin: bit 4 of every tile byte, one column-start word per map column
// (obj_link_arrays: the place in obj_list of the column's first chain head),
// the chain heads (obj_list: one object id per object-holding tile, by map,
// column and row, then 0xFFFF fillers) and, in every raw record, the id of
// the next object of its chain. Every 16-bit word is in the save's byte
// order. The editing operations change these sections with the primitives
// below and check the result with validate_linkage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dungeon/dungeon.h"
#include "saves/records/raw_record_arrays.h"
#include "support/result.h"

namespace vek_saves {

struct SaveFile;

// Ends a chain.
inline constexpr std::uint16_t OBJECT_END_MARKER = 0xFFFE;
// No object: the filler behind the chain heads of obj_list.
inline constexpr std::uint16_t OBJECT_NULL = 0xFFFF;

// The next object id of record `index` of a category (its first word);
// nothing for a category without records or a record outside its array.
std::optional<std::uint16_t> read_record_next_oid(const RawRecordArrays& arrays, std::uint8_t category,
                                                  std::uint16_t index, bool big_endian);
// Sets that word; false (and nothing changed) where read_record_next_oid finds nothing.
bool write_record_next_oid(RawRecordArrays& arrays, std::uint8_t category, std::uint16_t index,
                           std::uint16_t next_oid, bool big_endian);

// Adds `delta` to every column start after `column`, each clamped to 0 ..
// 0xFFFF; `column` and those before it stay. An odd trailing byte is not an entry.
void columns_adjust(std::span<std::uint8_t> obj_link_arrays, std::size_t column, std::int32_t delta,
                    bool big_endian);

// Inserts `oid` as entry `index` (at most the entry count). A trailing
// OBJECT_NULL filler, when the list held one, absorbs the new entry, so the
// list keeps its length; without one it grows by one entry.
void obj_list_insert(std::vector<std::uint8_t>& obj_list, std::size_t index, std::uint16_t oid,
                     bool big_endian);
// Removes entry `index` (below the entry count) and appends an OBJECT_NULL
// filler, so the list keeps its length.
void obj_list_remove(std::vector<std::uint8_t>& obj_list, std::size_t index);
// Overwrites entry `index`; an index past the end changes nothing.
void set_obj_list_entry(std::span<std::uint8_t> obj_list, std::size_t index, std::uint16_t oid,
                        bool big_endian);

// Appends a zeroed record of `record_size` (not 0) bytes and answers its
// index, or, when the array already holds `cap` records or more, leaves it
// unchanged and fails with the record count (65535 for any count above).
vek::Result<std::uint16_t, std::uint16_t> alloc_raw_record_capped(std::vector<std::uint8_t>& array,
                                                                  std::size_t record_size, std::uint16_t cap);

// Where tile (x, y) of a map stands in the save's map data, when the map
// takes its tiles from there as save_map_info lays them over `map_info`
// (the map lies whole inside the map data and its tile count is width x
// height); nothing otherwise.
std::optional<std::size_t> save_tile_position(const SaveFile& save,
                                              const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                                              std::uint16_t x, std::uint16_t y);

// Checks that the save's object index is consistent with its tiles: one
// chain head per object-holding tile before the first filler, column starts
// that begin at 0 and never fall, and a head for every object-holding tile
// that names an object. The first violation is the error, as a message.
vek::Result<void, std::string> validate_linkage(const SaveFile& save,
                                                const vek_dungeon::DungeonMapInfo& map_info);

} // namespace vek_saves
