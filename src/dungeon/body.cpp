/*
 * Reads and writes one map's body as five byte lists laid end to end: the tiles (width times
 * height bytes), then the creature type, wall, floor and door decoration lists, whose lengths the
 * map descriptor gives. parse checks map.body_size() once up front and then cuts the lists off in
 * order. to_bytes and write_into emit the same lists in the same order, so they give back what
 * parse read.
 */
#include "dungeon/body.h"

#include <algorithm>

#include "support/internal_failure.h"

namespace vek_dungeon {

namespace {

// Takes the next `n` bytes of `bytes` as a list and moves past them.
std::vector<std::uint8_t> take(std::span<const std::uint8_t>& bytes, std::size_t n) {
    // No bounds check here: the caller must make sure n is at most bytes.size(), which parse
    // relies on its single body_size check for.
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    return out;
}

} // namespace

Result<MapBody> MapBody::parse(std::span<const std::uint8_t> bytes, const Map& map, std::size_t map_index) {
    const std::size_t needed = map.body_size();
    if (bytes.size() < needed) {
        return vek::unexpected(Error::map_body_overflow(map_index, needed, map.map_offset, bytes.size()));
    }
    MapBody body;
    body.width = map.width();
    body.height = map.height();
    // Multiplied in size_t; for example, a 32 by 20 map takes 640 tile bytes before the first list
    // starts.
    body.tiles = take(bytes, std::size_t{body.width} * body.height);
    body.allowed_creature_types = take(bytes, map.allowed_creature_type_count());
    body.wall_graphics = take(bytes, map.wall_graphics_count());
    body.floor_graphics = take(bytes, map.floor_graphics_count());
    body.door_decoration_graphics = take(bytes, map.door_decoration_count());
    return body;
}

std::size_t MapBody::encoded_size() const {
    return tiles.size() + allowed_creature_types.size() + wall_graphics.size() + floor_graphics.size() +
           door_decoration_graphics.size();
}

void MapBody::write_into(std::span<std::uint8_t> out) const {
    // Stops on a short span, so std::copy never writes past its end.
    vek::ensure(out.size() >= encoded_size(), "map body does not fit where it is written");
    auto at = out.begin();
    for (const auto* list :
         {&tiles, &allowed_creature_types, &wall_graphics, &floor_graphics, &door_decoration_graphics})
        at = std::copy(list->begin(), list->end(), at);
}

std::vector<std::uint8_t> MapBody::to_bytes() const {
    std::vector<std::uint8_t> out(encoded_size());
    write_into(out);
    return out;
}

Tile MapBody::tile_at(std::size_t x, std::size_t y) const {
    // Column-major: with height 20, tile (3, 5) is at 3 * 20 + 5 = 65.
    const std::size_t index = x * height + y;
    // y is checked on its own because a too-large y can still give an index inside tiles, landing
    // in the next column.
    vek::ensure(y < height && index < tiles.size(), "tile outside the map body");
    return Tile{tiles[index]};
}

} // namespace vek_dungeon
