// TileChainWalker: finds a tile's object list in a save's stored sections and
// follows it. Each map's columns have one 16-bit word in the link section:
// where the column's first entry stands in the object list, which holds one
// object id per object-holding tile (tile byte bit 4), column by column. From
// that id the chain runs through the first word of each record in the 16 raw
// record arrays until the end marker 0xFFFE, an object of a category without
// records, a record outside its array, or as many objects as the save holds,
// so that a looping chain ends too. Nothing here fails: a position outside
// the sections gives an empty chain. The walker counts each column's
// object-holding tiles once, so that finding a tile's entry costs the same
// in any column.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dungeon/dungeon.h"
#include "saves/records/raw_record_arrays.h"

namespace vek_saves {

// One object of a chain: its record index (bits 0-9 of its id) and category (bits 10-13).
struct ChainEntry {
    std::uint16_t index = 0;
    std::uint8_t category = 0;

    bool operator==(const ChainEntry&) const = default;
};

// Counts the objects followed by the walks of one pass over the tiles, so
// that the pass can stop when shared or looping chains make it too long.
struct WalkSteps {
    std::uint64_t taken = 0;
};

class TileChainWalker;

class TileChainIter {
public:
    TileChainIter(const TileChainWalker& walker, std::uint16_t head, WalkSteps* steps = nullptr);

    // The next object, or nothing once the chain has ended.
    std::optional<ChainEntry> next();

    std::size_t visited() const { return visited_; }
    std::size_t limit() const { return limit_; }
    // The id to yield next; 0xFFFE when none.
    std::uint16_t current() const { return current_; }

private:
    const TileChainWalker* walker_;
    std::size_t visited_ = 0;
    std::size_t limit_;
    std::uint16_t current_;
    WalkSteps* steps_;
};

class TileChainWalker {
public:
    static constexpr std::uint16_t end_marker = 0xFFFE;

    // Borrows the three sections, which must outlive the walker.
    TileChainWalker(std::span<const std::uint8_t> obj_link_arrays, std::span<const std::uint8_t> obj_list,
                    const RawRecordArrays& raw_arrays, bool big_endian, vek_dungeon::DungeonMapInfo map_info);

    // The objects of tile (x, y) of a map; empty when the tile holds no
    // objects or lies outside the maps.
    TileChainIter walk(std::size_t map, std::uint16_t x, std::uint16_t y, WalkSteps* steps = nullptr) const;
    // Where the tile's entry stands, or would be inserted, in the object list.
    std::optional<std::size_t> chain_head_index(std::size_t map, std::uint16_t x, std::uint16_t y) const;
    // The second 16-bit word of a record, when its array holds it.
    std::optional<std::uint16_t> record_w_02(std::uint8_t category, std::uint16_t index) const;
    // The 16-bit value at `position`; a position without two bytes there is a broken invariant.
    static std::uint16_t read_u16(bool big_endian, std::span<const std::uint8_t> bytes, std::size_t position);

    // The id heading a tile's chain, or 0xFFFE.
    std::uint16_t head(std::size_t map, std::uint16_t x, std::uint16_t y) const;
    // The id after object (index, category): its record's first word, or
    // 0xFFFE for a category without records or a record outside its array.
    std::uint16_t next_id(ChainEntry entry) const;
    // The record's bytes when its array holds at least `need` of them from its start.
    std::optional<std::span<const std::uint8_t>> record_bytes(ChainEntry entry, std::size_t need) const;
    // The actuator's type (low 7 bits of the low byte of its second word),
    // when its array holds the record's first four bytes.
    std::optional<std::uint8_t> actuator_type(std::uint16_t index) const;
    // The tile byte of (x, y), when the map and its tile list hold it.
    std::optional<std::uint8_t> tile_byte(std::size_t map, std::uint16_t x, std::uint16_t y) const;

    // The number of records the save holds in the categories that have records.
    std::size_t limit() const { return limit_; }
    bool big_endian() const { return big_endian_; }
    const std::vector<std::uint16_t>& column_starts() const { return column_starts_; }
    const vek_dungeon::DungeonMapInfo& map_info() const { return map_info_; }

private:
    // The link-section column and the object-list position of a tile whose
    // map, column and row lie inside the maps and whose column word is there.
    std::optional<std::size_t> list_position(std::size_t map, std::uint16_t x, std::uint16_t y) const;

    // Of a tile above it in its column (within its map's tile list), how many
    // hold objects; one list per map, as long as its tile list.
    std::uint16_t held_above(std::size_t map, std::uint16_t x, std::uint16_t y) const;

    std::vector<std::uint16_t> column_starts_;
    vek_dungeon::DungeonMapInfo map_info_;
    std::vector<std::vector<std::uint16_t>> held_above_;
    std::span<const std::uint8_t> obj_link_arrays_;
    std::span<const std::uint8_t> obj_list_;
    const RawRecordArrays* raw_arrays_;
    bool big_endian_;
    std::size_t limit_;
};

// A destination of a teleporter pair: map, column, row.
struct TeleporterDestination {
    std::uint8_t map = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;

    bool operator==(const TeleporterDestination&) const = default;
};

// A teleporter tile (type 5) whose chain holds an actuator of type 39.
bool is_teleporter_detail_tile(const TileChainWalker& walker, std::size_t map, std::uint16_t x,
                               std::uint16_t y, WalkSteps* steps = nullptr);
// For a detail tile whose chain is headed by a record with a destination
// (column in bits 0-4 and row in bits 5-9 of its second word, map in the high
// byte of its third), that destination when it is a detail tile too.
std::optional<TeleporterDestination> find_teleporter_detail(const TileChainWalker& walker, std::size_t map,
                                                            std::uint16_t x, std::uint16_t y,
                                                            WalkSteps* steps = nullptr);

// Calls visit(map, x, y, tile byte) for the tiles of every map whose width
// and height are not 0, as far as the map's tile list holds them, in walk
// order (maps, then columns, then rows), until a visit answers false.
template <class Visit> void for_each_listed_tile(const vek_dungeon::DungeonMapInfo& map_info, Visit&& visit) {
    for (std::size_t m = 0; m < map_info.size(); ++m) {
        const auto& info = map_info[m];
        if (info.width == 0 || info.height == 0) continue;
        const std::size_t n = std::min(std::size_t{info.width} * info.height, info.tiles.size());
        for (std::size_t t = 0; t < n; ++t) {
            const auto x = static_cast<std::uint16_t>(t / info.height);
            const auto y = static_cast<std::uint16_t>(t % info.height);
            if (!visit(m, x, y, info.tiles[t])) return;
        }
    }
}

} // namespace vek_saves
