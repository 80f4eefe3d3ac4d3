/*
 * Finds a tile's object chain in a save's stored sections and follows it. The constructor
 * computes, once, each map's first column in the link section and, for every tile, how many
 * object-holding tiles stand above it in its column. list_position adds that count to the column's
 * link word to find the tile's slot in the object list, and head reads the first id there. The
 * iterator then follows each record's first word through next_id, capped at the number of records
 * the save holds. The teleporter helpers walk chains to recognise detail tiles and read a pair's
 * destination from the chain's first record.
 */
#include "saves/records/tile_walker.h"

#include <algorithm>

#include "dungeon/tile.h"
#include "saves/sksave.h"
#include "support/binio/load.h"
#include "support/checked.h"

namespace vek_saves {

namespace {

// Chains holding an actuator of this category and type mark a teleporter detail tile.
constexpr std::uint8_t actuator_category = 3;
constexpr std::uint8_t detail_actuator_type = 39;

// record_bytes refuses these categories, so next_id ends a chain at such an object.
constexpr bool has_no_records(std::uint8_t category) { return category >= 11 && category <= 13; }

bool holds_objects(std::uint8_t tile) { return (tile & vek_dungeon::Tile::has_objects_bit) != 0; }

// Categories whose record size is 0 are skipped, which also avoids a division by zero. Integer
// division drops a trailing partial record: 42 bytes of 4-byte records count as 10.
std::size_t records_held(const RawRecordArrays& arrays) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < arrays.arrays.size(); ++c) {
        if (record_size(c) != 0) n += arrays.arrays[c].size() / record_size(c);
    }
    return n;
}

} // namespace

// ---- iterator -----------------------------------------------------------------

TileChainIter::TileChainIter(const TileChainWalker& walker, std::uint16_t head, WalkSteps* steps)
    : walker_(&walker), limit_(walker.limit()), current_(head), steps_(steps) {}

// Worked example: id 0x0C05 yields index 5 (bits 0-9) and category 3 (bits 10-13).
std::optional<ChainEntry> TileChainIter::next() {
    if (current_ == TileChainWalker::end_marker) return std::nullopt;
    // Once as many ids as the save holds records have been yielded, a looping chain must be
    // cycling. Setting the end marker makes later calls return at once and makes current() report
    // none.
    if (visited_ >= limit_) {
        current_ = TileChainWalker::end_marker;
        return std::nullopt;
    }
    ++visited_;
    // The counter is shared by every walk of a pass, so the caller can bound the pass's total
    // work.
    if (steps_ != nullptr) ++steps_->taken;
    const ChainEntry entry{static_cast<std::uint16_t>(current_ & 0x3FF),
                           static_cast<std::uint8_t>((current_ >> 10) & 0xF)};
    current_ = walker_->next_id(entry);
    return entry;
}

// ---- walker -------------------------------------------------------------------

TileChainWalker::TileChainWalker(std::span<const std::uint8_t> obj_link_arrays,
                                 std::span<const std::uint8_t> obj_list, const RawRecordArrays& raw_arrays,
                                 bool big_endian, vek_dungeon::DungeonMapInfo map_info)
    : map_info_(std::move(map_info)), obj_link_arrays_(obj_link_arrays), obj_list_(obj_list),
      raw_arrays_(&raw_arrays), big_endian_(big_endian), limit_(records_held(raw_arrays)) {
    // column_starts_ holds running sums of the map widths: widths 32 and 20 give starts 0 and 32.
    column_starts_.reserve(map_info_.size());
    held_above_.reserve(map_info_.size());
    std::uint16_t start = 0;
    for (const auto& map : map_info_) {
        column_starts_.push_back(start);
        start = static_cast<std::uint16_t>(start + map.width);
        auto& above = held_above_.emplace_back(map.tiles.size());
        // The count restarts with each column of `height` tiles, and the last column may be cut
        // short by the tile list. The height check keeps the loop from stepping by 0.
        for (std::size_t first = 0; first < map.tiles.size() && map.height != 0; first += map.height) {
            std::uint16_t held = 0;
            for (std::size_t t = first; t < std::min(first + map.height, map.tiles.size()); ++t) {
                above[t] = held;
                if (holds_objects(map.tiles[t])) ++held;
            }
        }
    }
}

std::uint16_t TileChainWalker::held_above(std::size_t map, std::uint16_t x, std::uint16_t y) const {
    const auto& info = map_info_[map];
    const auto& above = held_above_[map];
    const std::size_t first = std::size_t{x} * info.height;
    // A column that starts past the tile list has no listed tiles above any of its rows.
    if (first >= above.size()) return 0;
    const std::size_t t = first + y;
    if (t < above.size()) return above[t];
    // The column runs past the tile list: all of its tiles in the list are above.
    const std::size_t last = above.size() - 1;
    return static_cast<std::uint16_t>(above[last] + (holds_objects(info.tiles[last]) ? 1 : 0));
}

// Callers check with range_fits before reading, so a failed load here means an invariant was
// broken.
std::uint16_t TileChainWalker::read_u16(bool big_endian, std::span<const std::uint8_t> bytes,
                                        std::size_t position) {
    return vek_binio::load_or_fail<std::uint16_t>(
        bytes, position, big_endian ? vek_binio::Endian::Big : vek_binio::Endian::Little,
        "a 16-bit read outside its section");
}

// Tiles are stored column by column: with height 32, tile (2, 5) is entry 69.
std::optional<std::uint8_t> TileChainWalker::tile_byte(std::size_t map, std::uint16_t x,
                                                       std::uint16_t y) const {
    if (map >= map_info_.size()) return std::nullopt;
    const auto& info = map_info_[map];
    if (x >= info.width || y >= info.height) return std::nullopt;
    const std::size_t t = std::size_t{x} * info.height + y;
    if (t >= info.tiles.size()) return std::nullopt;
    return info.tiles[t];
}

// Example: map 1 starts at column 32, so x = 3 reads the link word at byte 70. The tile's count of
// held tiles above it is then added to that word.
std::optional<std::size_t> TileChainWalker::list_position(std::size_t map, std::uint16_t x,
                                                          std::uint16_t y) const {
    if (map >= map_info_.size() || map >= column_starts_.size()) return std::nullopt;
    const auto& info = map_info_[map];
    if (x >= info.width || y >= info.height) return std::nullopt;
    const std::size_t column = std::size_t{column_starts_[map]} + x;
    if (!vek::range_fits(2 * column, 2, obj_link_arrays_.size())) return std::nullopt;
    return std::size_t{read_u16(big_endian_, obj_link_arrays_, 2 * column)} + held_above(map, x, y);
}

// A tile without the objects bit has no entry in the object list, so its chain is empty.
std::uint16_t TileChainWalker::head(std::size_t map, std::uint16_t x, std::uint16_t y) const {
    const auto tile = tile_byte(map, x, y);
    if (!tile || !holds_objects(*tile)) return end_marker;
    const auto k = list_position(map, x, y);
    if (!k || !vek::range_fits(2 * *k, 2, obj_list_.size())) return end_marker;
    return read_u16(big_endian_, obj_list_, 2 * *k);
}

TileChainIter TileChainWalker::walk(std::size_t map, std::uint16_t x, std::uint16_t y,
                                    WalkSteps* steps) const {
    return TileChainIter(*this, head(map, x, y), steps);
}

// This does not check the tile's objects bit, so it also answers where a new entry would go.
std::optional<std::size_t> TileChainWalker::chain_head_index(std::size_t map, std::uint16_t x,
                                                             std::uint16_t y) const {
    return list_position(map, x, y);
}

// Records sit back to back, so record 5 of 4-byte records starts at byte 20.
std::optional<std::span<const std::uint8_t>> TileChainWalker::record_bytes(ChainEntry entry,
                                                                           std::size_t need) const {
    if (entry.category >= RawRecordArrays::category_count || has_no_records(entry.category))
        return std::nullopt;
    const auto& array = raw_arrays_->arrays[entry.category];
    const std::size_t at = std::size_t{entry.index} * record_size(entry.category);
    if (!vek::range_fits(at, need, array.size())) return std::nullopt;
    return std::span<const std::uint8_t>(array).subspan(at, need);
}

// A record's first word is the id of the next object in the chain.
std::uint16_t TileChainWalker::next_id(ChainEntry entry) const {
    const auto bytes = record_bytes(entry, 2);
    return bytes ? read_u16(big_endian_, *bytes, 0) : end_marker;
}

// Reads the record's bytes 2 and 3 in the save's byte order.
std::optional<std::uint16_t> TileChainWalker::record_w_02(std::uint8_t category, std::uint16_t index) const {
    const auto bytes = record_bytes({index, category}, 4);
    if (!bytes) return std::nullopt;
    return read_u16(big_endian_, *bytes, 2);
}

std::optional<std::uint8_t> TileChainWalker::actuator_type(std::uint16_t index) const {
    const auto bytes = record_bytes({index, actuator_category}, 4);
    if (!bytes) return std::nullopt;
    // The low-order byte of data_and_type.
    return static_cast<std::uint8_t>((*bytes)[big_endian_ ? 3 : 2] & 0x7F);
}

// ---- teleporter pairs -------------------------------------------------------------

bool is_teleporter_detail_tile(const TileChainWalker& walker, std::size_t map, std::uint16_t x,
                               std::uint16_t y, WalkSteps* steps) {
    // Only tiles of type Teleporter qualify. The walk returns false on reaching an object of a
    // category without records, which also ends the chain.
    const auto tile = walker.tile_byte(map, x, y);
    if (!tile || vek_dungeon::Tile{*tile}.tile_type() != vek_dungeon::TileType::Teleporter) return false;
    auto it = walker.walk(map, x, y, steps);
    while (const auto entry = it.next()) {
        if (has_no_records(entry->category)) return false;
        if (entry->category == actuator_category &&
            walker.actuator_type(entry->index) == detail_actuator_type)
            return true;
    }
    return false;
}

std::optional<TeleporterDestination> find_teleporter_detail(const TileChainWalker& walker, std::size_t map,
                                                            std::uint16_t x, std::uint16_t y,
                                                            WalkSteps* steps) {
    if (!is_teleporter_detail_tile(walker, map, x, y, steps)) return std::nullopt;
    // The walk restarts from the head because the destination comes from the chain's first object,
    // not from the actuator.
    auto it = walker.walk(map, x, y, steps);
    const auto first = it.next();
    if (!first) return std::nullopt;
    // Only a chain headed by one of these categories is read for a destination.
    switch (first->category) {
    case 1:
    case 3:
    case 4:
    case 9:
    case 14:
        break;
    default:
        return std::nullopt;
    }
    const auto record = walker.record_bytes(*first, 6);
    if (!record) return std::nullopt;
    // Example: w = 0x00A3 gives x = 3 (bits 0-4) and y = 5 (bits 5-9).
    const std::uint16_t w = TileChainWalker::read_u16(walker.big_endian(), *record, 2);
    TeleporterDestination to;
    to.x = static_cast<std::uint16_t>(w & 0x1F);
    to.y = static_cast<std::uint16_t>((w >> 5) & 0x1F);
    // The high-order byte of the record's third word.
    to.map = (*record)[walker.big_endian() ? 4 : 5];
    // The destination must itself be a detail tile, so a pair is recognised from both ends. A map
    // index outside the maps fails here, through tile_byte.
    if (!is_teleporter_detail_tile(walker, to.map, to.x, to.y, steps)) return std::nullopt;
    return to;
}

} // namespace vek_saves
