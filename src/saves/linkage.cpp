/*
 * Reads and rewrites the 16-bit words of a save's object index (the next-object word of each raw
 * record, the column starts and the obj_list chain heads) in the save's byte order, and checks
 * that index against the tiles. Every write goes through put_u16, which refuses a word that would
 * run past the end of its buffer; every read goes through TileChainWalker::read_u16. Each editing
 * primitive changes one section only and leaves the others to its caller, so an edit that inserts
 * or removes a chain head must also move the later column starts with columns_adjust.
 * validate_linkage is the check run afterwards and stops at the first inconsistency it finds.
 */
#include "saves/linkage.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "dungeon/tile.h"
#include "saves/records/tile_walker.h"
#include "saves/sksave.h"
#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_saves {

namespace {

// Both bytes of an OBJECT_NULL filler word, so a filler reads as 0xFFFF in either byte order.
constexpr std::uint8_t filler_byte = 0xFF;

std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t position, bool big_endian) {
    return TileChainWalker::read_u16(big_endian, bytes, position);
}

void put_u16(std::span<std::uint8_t> bytes, std::size_t position, std::uint16_t value, bool big_endian) {
    // The ensure fires before either byte is written, so a refused write leaves the buffer
    // untouched.
    vek::ensure(vek::range_fits(position, 2, bytes.size()), "a 16-bit write outside its section");
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    // Example: 0x1234 is stored as 12 34 when big-endian and as 34 12 when little-endian.
    bytes[position] = big_endian ? high : low;
    bytes[position + 1] = big_endian ? low : high;
}

// Where record `index` of a category starts in its array, when the array
// holds at least its first `need` bytes.
std::optional<std::size_t> record_start(const RawRecordArrays& arrays, std::uint8_t category,
                                        std::uint16_t index, std::size_t need) {
    // A category whose record size is 0 is refused here rather than given a zero stride, which
    // would make every index start at byte 0.
    if (category >= RawRecordArrays::category_count || record_size(category) == 0) return std::nullopt;
    // Computed in size_t, so index times size cannot wrap. Example: 6-byte records, index 3 starts
    // at byte 18, and with need 2 the array must hold at least 20 bytes.
    const std::size_t at = std::size_t{index} * record_size(category);
    if (!vek::range_fits(at, need, arrays.arrays[category].size())) return std::nullopt;
    return at;
}

bool holds_objects(std::uint8_t tile) { return (tile & vek_dungeon::Tile::has_objects_bit) != 0; }

std::size_t has_object_tiles(const vek_dungeon::DungeonMapInfo& map_info) {
    std::size_t n = 0;
    for (const auto& map : map_info)
        n += static_cast<std::size_t>(std::count_if(map.tiles.begin(), map.tiles.end(), holds_objects));
    return n;
}

// The entries before the first whose two bytes are both 0xFF.
std::size_t leading_heads(std::span<const std::uint8_t> obj_list) {
    std::size_t h = 0;
    // The bound 2h+2 <= size stops at the end of the list and ignores an odd trailing byte.
    // Example: bytes 00 01 00 05 FF FF FF FF give 2.
    while (2 * h + 2 <= obj_list.size() &&
           !(obj_list[2 * h] == filler_byte && obj_list[2 * h + 1] == filler_byte))
        ++h;
    return h;
}

vek::Result<void, std::string> check_column_starts(std::span<const std::uint8_t> links, bool big_endian) {
    const std::size_t n = links.size() / 2;
    // An empty list (or a single byte) passes, because there is nothing to compare.
    if (n == 0) return {};
    const std::uint16_t first = get_u16(links, 0, big_endian);
    if (first != 0) return vek::unexpected(fmt::format("obj_link_arrays[0] = {}, expected 0", first));
    std::uint16_t previous = first;
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint16_t entry = get_u16(links, 2 * i, big_endian);
        // Equal neighbours pass, so a column with no object-holding tiles may start where the next
        // column starts. Example: 0,2,2,5 passes, but 0,3,1 fails at index 2.
        if (entry < previous)
            return vek::unexpected(
                fmt::format("obj_link_arrays not monotonic at index {}: {} > {}", i, previous, entry));
        previous = entry;
    }
    return {};
}

vek::Result<void, std::string> check_head(const SaveFile& save, const TileChainWalker& walker, std::size_t m,
                                          std::uint16_t x, std::uint16_t y) {
    const auto h = walker.chain_head_index(m, x, y);
    // A tile whose bit says it holds objects but that the walker cannot place in obj_list is an
    // error, not a tile to skip.
    if (!h)
        return vek::unexpected(
            fmt::format("chain_head_index returned None for has_object tile (map {}, {}, {})", m, x, y));
    // h counts entries, and each entry is two bytes.
    if (!vek::range_fits(2 * *h, 2, save.obj_list.size()))
        return vek::unexpected(
            fmt::format("obj_list index {} out of bounds for has_object tile (map {}, {}, {})", *h, m, x, y));
    const std::uint16_t head = get_u16(save.obj_list, 2 * *h, save.big_endian);
    if (head == OBJECT_END_MARKER)
        return vek::unexpected(fmt::format(
            "has_object tile (map {}, {}, {}) chain head is OBJECT_END_MARKER (0xFFFE)", m, x, y));
    if (head == OBJECT_NULL)
        return vek::unexpected(
            fmt::format("has_object tile (map {}, {}, {}) chain head is OBJECT_NULL (0xFFFF)", m, x, y));
    return {};
}

} // namespace

std::optional<std::uint16_t> read_record_next_oid(const RawRecordArrays& arrays, std::uint8_t category,
                                                  std::uint16_t index, bool big_endian) {
    // need is 2 because the next-object id is the first word of the record.
    const auto at = record_start(arrays, category, index, 2);
    if (!at) return std::nullopt;
    return get_u16(arrays.arrays[category], *at, big_endian);
}

bool write_record_next_oid(RawRecordArrays& arrays, std::uint8_t category, std::uint16_t index,
                           std::uint16_t next_oid, bool big_endian) {
    const auto at = record_start(arrays, category, index, 2);
    if (!at) return false;
    put_u16(arrays.arrays[category], *at, next_oid, big_endian);
    return true;
}

void columns_adjust(std::span<std::uint8_t> obj_link_arrays, std::size_t column, std::int32_t delta,
                    bool big_endian) {
    const std::size_t n = obj_link_arrays.size() / 2;
    // A column at or past the entry count leaves every start unchanged.
    if (column >= n) return;
    // Starting at column+1 keeps that column's own start, which a head inserted or removed at its
    // end does not move.
    for (std::size_t i = column + 1; i < n; ++i) {
        // Widening to 64 bits means a u16 plus an int32 cannot overflow. Example: starts 0,3,3,7
        // with column 1 and delta +1 become 0,3,4,8.
        const std::int64_t moved = std::int64_t{get_u16(obj_link_arrays, 2 * i, big_endian)} + delta;
        const auto clamped = static_cast<std::uint16_t>(std::clamp<std::int64_t>(moved, 0, 0xFFFF));
        put_u16(obj_link_arrays, 2 * i, clamped, big_endian);
    }
}

void obj_list_insert(std::vector<std::uint8_t>& obj_list, std::size_t index, std::uint16_t oid,
                     bool big_endian) {
    // index may equal the entry count, and then the new entry is appended at the end.
    vek::ensure(index <= obj_list.size() / 2, "an object list entry inserted inside the list");
    const std::size_t before = obj_list.size();
    const auto at = obj_list.begin() + static_cast<std::ptrdiff_t>(2 * index);
    const std::uint8_t two[2] = {0, 0};
    obj_list.insert(at, std::begin(two), std::end(two));
    put_u16(obj_list, 2 * index, oid, big_endian);
    const std::size_t n = obj_list.size();
    // The last two bytes are tested after the insert. The before >= 2 check keeps a list that was
    // empty or a single byte from losing the entry just added. Example: A,FFFF with B inserted at
    // 0 gives B,A,FFFF, which is cut to B,A.
    if (before >= 2 && obj_list[n - 2] == filler_byte && obj_list[n - 1] == filler_byte)
        obj_list.resize(n - 2);
}

void obj_list_remove(std::vector<std::uint8_t>& obj_list, std::size_t index) {
    vek::ensure(index < obj_list.size() / 2, "an object list entry removed from inside the list");
    const auto at = obj_list.begin() + static_cast<std::ptrdiff_t>(2 * index);
    // Example: A,B,FFFF with entry 0 removed becomes B,FFFF,FFFF.
    obj_list.erase(at, at + 2);
    obj_list.push_back(filler_byte);
    obj_list.push_back(filler_byte);
}

void set_obj_list_entry(std::span<std::uint8_t> obj_list, std::size_t index, std::uint16_t oid,
                        bool big_endian) {
    // Out-of-range indices are ignored without an error, unlike obj_list_insert and
    // obj_list_remove, which ensure their index.
    if (index >= obj_list.size() / 2) return;
    put_u16(obj_list, 2 * index, oid, big_endian);
}

vek::Result<std::uint16_t, std::uint16_t>
alloc_raw_record_capped(std::vector<std::uint8_t>& array, std::size_t record_size, std::uint16_t cap) {
    vek::ensure(record_size != 0, "a record array of a category with records");
    // Trailing bytes short of a whole record do not count.
    const std::size_t count = array.size() / record_size;
    // The whole count decides: an array of 65536 records or more is full
    // whatever its count modulo 65536.
    if (count >= cap) {
        constexpr std::size_t most = std::numeric_limits<std::uint16_t>::max();
        // Example: an array of 80 bytes with 8-byte records and cap 10 fails with 10; a count of
        // 70000 fails with 65535.
        return vek::unexpected(static_cast<std::uint16_t>(std::min(count, most)));
    }
    array.resize(array.size() + record_size, 0);
    // The new record's index is the old count, which fits in 16 bits because it is below cap.
    return static_cast<std::uint16_t>(count);
}

std::optional<std::size_t> save_tile_position(const SaveFile& save,
                                              const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                                              std::uint16_t x, std::uint16_t y) {
    if (map >= map_info.size()) return std::nullopt;
    const auto& info = map_info[map];
    if (x >= info.width || y >= info.height) return std::nullopt;
    const std::size_t n = std::size_t{info.width} * info.height;
    // The whole map must lie inside the save's map data, not just the one tile.
    if (info.tiles.size() != n || !vek::range_fits(info.map_offset, n, save.map_data.size()))
        return std::nullopt;
    // Tiles are stored column by column. Example: offset 100 and height 32 put tile (2, 5) at 100
    // + 64 + 5 = 169.
    return std::size_t{info.map_offset} + std::size_t{x} * info.height + y;
}

vek::Result<void, std::string> validate_linkage(const SaveFile& save,
                                                const vek_dungeon::DungeonMapInfo& map_info) {
    // The checks use the tile bytes that save_map_info lays over map_info, so it is the save's own
    // has-object bits that count.
    vek_dungeon::DungeonMapInfo tiles = save.save_map_info(map_info);
    const std::size_t held = has_object_tiles(tiles);
    const std::size_t heads = leading_heads(save.obj_list);
    // The count is checked first, so a head-count mismatch is reported before any column or
    // per-tile error.
    if (heads != held)
        return vek::unexpected(
            fmt::format("obj_list leading real-head count {} != has_object tile count {}", heads, held));
    if (auto r = check_column_starts(save.obj_link_arrays, save.big_endian); !r) return r;

    // tiles is moved into the walker, so from here the maps are read back through
    // walker.map_info().
    const TileChainWalker walker(save.obj_link_arrays, save.obj_list, save.raw_record_arrays, save.big_endian,
                                 std::move(tiles));
    const auto& maps = walker.map_info();
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const auto& info = maps[m];
        // Maps with a zero dimension are skipped, which also keeps t / info.height below from
        // dividing by zero.
        if (info.width == 0 || info.height == 0) continue;
        // Tiles are stored column by column; only those the tile list holds are looked at.
        const std::size_t n = std::min(std::size_t{info.width} * info.height, info.tiles.size());
        for (std::size_t t = 0; t < n; ++t) {
            if (!holds_objects(info.tiles[t])) continue;
            // Example: with height 32, t = 69 is column 2, row 5.
            const auto x = static_cast<std::uint16_t>(t / info.height);
            const auto y = static_cast<std::uint16_t>(t % info.height);
            if (auto r = check_head(save, walker, m, x, y); !r) return r;
        }
    }
    return {};
}

} // namespace vek_saves
