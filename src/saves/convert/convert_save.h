// convert_save: a fully decoded save of the DOS or the Macintosh retail
// release written as a save of the other (or the same) release, for the
// target release's dungeon. Every section and record changes byte order, the
// champion records move into the target's layout, the map table becomes the
// target dungeon's, the map tiles and the tile chains follow the target's map
// heights, and the timer count is held to what the target's engine takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dungeon/body.h"
#include "dungeon/dungeon.h"
#include "dungeon/map.h"
#include "saves/convert/error.h"
#include "saves/hero.h"
#include "saves/reencode.h"
#include "saves/variant.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves::convert {

// One row of the champion layout table: `length` bytes between the DOS and
// the Macintosh offset, the bytes of each `element_width`-byte element
// reversed when the layout changes (width 1: copied in order).
struct ChampionLayoutRow {
    std::size_t dos_offset;
    std::size_t mac_offset;
    std::size_t length;
    std::size_t element_width;
};

// The rows in table order; bytes of a layout that no row covers are 0 after a change.
extern const std::array<ChampionLayoutRow, 17> champion_layout;

// The 263 bytes of a champion in the other release's layout: from the
// Macintosh layout to the DOS one when `from_big`, else the other way.
std::array<std::uint8_t, hero::Champion::size>
rebuild_champion(const std::array<std::uint8_t, hero::Champion::size>& raw, bool from_big);

// The file bytes of `full` converted to `target` (DosRetail or MacRetail).
// `map_info`, `maps` and `bodies` are the target dungeon's map information,
// map descriptors and map bodies; `archive` (may be null) goes to the
// re-encoder. `force` lets a DOS target take more timers than its engine
// runs. `full` is not changed. The result is checked before it is returned:
// it parses as a save of the target's byte order and its object linkage holds.
ConvertResult<std::vector<std::uint8_t>> convert_save(const SaveFileFull& full, SaveVariant target,
                                                      const vek_dungeon::DungeonMapInfo& map_info,
                                                      std::span<const vek_dungeon::Map> maps,
                                                      std::span<const vek_dungeon::MapBody> bodies,
                                                      const vek_graphics::Archive* archive, bool force);

} // namespace vek_saves::convert
