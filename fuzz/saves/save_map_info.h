// The maps of a save's own map table and their map information, its tiles
// taken from the save's map data, for the targets that decode a save's
// record stream without the dungeon it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "dungeon/map.h"
#include "saves/sksave.h"

namespace fuzz_saves {

// The map descriptors of the table, up to the first that does not read.
inline std::vector<vek_dungeon::Map> maps_of(const vek_saves::SaveFile& save) {
    std::vector<vek_dungeon::Map> maps;
    const auto order = vek_dungeon::byte_order_from_big_endian(save.big_endian);
    const std::span<const std::uint8_t> table(save.map_table);
    for (std::size_t at = 0; at + vek_dungeon::Map::size <= table.size(); at += vek_dungeon::Map::size) {
        auto map = vek_dungeon::Map::parse(table.subspan(at), order);
        if (!map) break;
        maps.push_back(*map);
    }
    return maps;
}

inline vek_dungeon::DungeonMapInfo map_info_of(const vek_saves::SaveFile& save) {
    vek_dungeon::DungeonMapInfo info;
    for (const vek_dungeon::Map& map : maps_of(save)) {
        vek_dungeon::MapInfo m;
        m.width = map.width();
        m.height = map.height();
        m.map_offset = map.map_offset;
        m.tiles.assign(std::size_t{m.width} * m.height, 0);
        info.push_back(std::move(m));
    }
    return save.save_map_info(info);
}

} // namespace fuzz_saves
