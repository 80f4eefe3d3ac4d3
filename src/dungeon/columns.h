// Columns: one word per column of every map (map 0's columns first), each the
// position in the object list of that column's first object-holding tile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"
#include "dungeon/map.h"

namespace vek_dungeon {

struct Columns {
    std::vector<std::uint16_t> words;

    // One word per whole 2-byte pair; never fails.
    static Result<Columns> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
    std::vector<std::uint8_t> to_bytes(ByteOrder order) const;

    // The position in the list of column x of map `map`, or nothing when the
    // map or the column does not exist in `maps`.
    static std::optional<std::size_t> column_index(std::size_t map, std::size_t x, std::span<const Map> maps);
    // The word of column x of map `map`, or nothing when that column is not
    // in `maps` or beyond the end of the list.
    std::optional<std::uint16_t> column_start(std::size_t map, std::uint8_t x,
                                              std::span<const Map> maps) const;
    // 2 x the sum of the widths: the bytes the table takes in the file.
    static std::size_t on_disk_size(std::span<const Map> maps);
    // No word is smaller than the one before it.
    bool is_plausible() const;

    bool operator==(const Columns&) const = default;
};

} // namespace vek_dungeon
