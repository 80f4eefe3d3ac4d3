// MapBody: one map's tiles (column by column) and its four short lists of
// allowed creature types and wall, floor and door decoration graphics, read
// from the tile-data block at the map's offset. The descriptor gives the size
// and the list lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dungeon/error.h"
#include "dungeon/map.h"
#include "dungeon/tile.h"

namespace vek_dungeon {

struct MapBody {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    // The tile bytes, tile (x, y) at x * height + y.
    std::vector<std::uint8_t> tiles;
    std::vector<std::uint8_t> allowed_creature_types;
    std::vector<std::uint8_t> wall_graphics;
    std::vector<std::uint8_t> floor_graphics;
    std::vector<std::uint8_t> door_decoration_graphics;

    // The fields by name, for the document forms.
    static constexpr std::string_view record_name = "MapBody";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("width", self.width);
        visit("height", self.height);
        visit("tiles", self.tiles);
        visit("allowed_creature_types", self.allowed_creature_types);
        visit("wall_graphics", self.wall_graphics);
        visit("floor_graphics", self.floor_graphics);
        visit("door_decoration_graphics", self.door_decoration_graphics);
    }

    // Reads the body from the start of `bytes` (the tile-data block from the
    // map's offset to its end); bytes after the body are ignored. `map_index`
    // serves only the error.
    static Result<MapBody> parse(std::span<const std::uint8_t> bytes, const Map& map, std::size_t map_index);
    // The five lists one after the other, each with its own length.
    std::vector<std::uint8_t> to_bytes() const;
    // The length of to_bytes().
    std::size_t encoded_size() const;
    // Writes to_bytes() over the start of `out`, which must hold encoded_size() bytes.
    void write_into(std::span<std::uint8_t> out) const;

    // The tile at (x, y); x and y must lie inside the tiles.
    Tile tile_at(std::size_t x, std::size_t y) const;

    bool operator==(const MapBody&) const = default;
};

} // namespace vek_dungeon
