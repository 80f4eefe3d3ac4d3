// Dungeon: a parsed dungeon file. The file stores counts, never offsets: each
// section follows the one before it, in this order: header, map table, column
// table, object list, text section, record section, and the tile-data block
// (the rest of the file), which holds the map bodies at their maps' offsets and
// may hold bytes no body covers. The parsed dungeon owns every section but the
// last and keeps a view of the whole input, from which it writes that block
// back unchanged; it must not outlive the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dungeon/body.h"
#include "dungeon/columns.h"
#include "dungeon/endian.h"
#include "dungeon/error.h"
#include "dungeon/header.h"
#include "dungeon/map.h"
#include "dungeon/object_list.h"
#include "dungeon/records/object_tables.h"
#include "dungeon/text_database.h"

namespace vek_dungeon {

// One map's tile bytes and geometry, owned; the save codec lays a save's tiles
// over a copy of it.
struct MapInfo {
    std::vector<std::uint8_t> tiles;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t map_offset = 0;

    bool operator==(const MapInfo&) const = default;
};

using DungeonMapInfo = std::vector<MapInfo>;

// Bytes of the record section the header's counts call for.
std::size_t per_type_records_size(const FileHeader& header);
// Where the record section starts, with `maps` (not the header's n_maps)
// deciding the map table's and the column table's sizes.
std::size_t per_type_records_start(const FileHeader& header, std::span<const Map> maps);
// Where the tile-data block starts.
std::size_t tile_data_block_start(const FileHeader& header, std::span<const Map> maps);

class TileObjectIter;

struct Dungeon {
    FileHeader header;
    std::vector<Map> maps;
    Columns columns;
    ObjectList object_list;
    TextDatabase text_database;
    ObjectTables objects;
    std::vector<MapBody> map_bodies;
    // The whole input that was parsed; the tile-data block is written from it.
    std::span<const std::uint8_t> input;
    ByteOrder byte_order = ByteOrder::Little;

    // Reads a whole file in the given byte order. The header is not tested for
    // plausibility: any header whose sections fit parses.
    static Result<Dungeon> parse(std::span<const std::uint8_t> bytes, ByteOrder order);

    // The file again, in `byte_order`. For a parsed dungeon this is the input
    // byte for byte. A dungeon whose input is shorter than its tile-data block
    // start, or with a body that does not fit the block at its offset, is a
    // broken invariant (vek::InternalFailure).
    std::vector<std::uint8_t> to_bytes() const;

    std::size_t tile_data_block_start() const;

    // The first object id of tile (x, y) of map `map`, or nothing when the tile
    // holds no objects, lies outside the dungeon, or its position falls
    // outside the object list. The id may be END or FREE.
    std::optional<std::uint16_t> first_object_on_tile(std::size_t map, std::uint8_t x, std::uint8_t y) const;
    // The objects of a tile's chain, from first_object_on_tile on.
    TileObjectIter iter_objects_on_tile(std::size_t map, std::uint8_t x, std::uint8_t y) const;
    // The next_oid of the record `oid` names, or nothing for END, FREE, the
    // categories without records and an index beyond its list.
    std::optional<std::uint16_t> next_oid_after(std::uint16_t oid) const;

    // One MapInfo per map that has both a descriptor and a body.
    DungeonMapInfo map_info() const;
};

// Walks one tile's object chain through next_oid_after, yielding each id that
// names a record. The walk ends at END, FREE, an id that names no record, or
// once it has taken more steps than the dungeon has records, which only a
// chain that loops can reach: the walk always ends.
class TileObjectIter {
public:
    TileObjectIter(const Dungeon& dungeon, std::optional<std::uint16_t> first);

    // The current id, then moves on; nothing once the walk has ended.
    std::optional<std::uint16_t> next();

private:
    const Dungeon* dungeon_;
    std::optional<std::uint16_t> current_;
    std::size_t steps_left_;
};

} // namespace vek_dungeon
