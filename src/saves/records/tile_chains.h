// The tile part of the record stream: one entry per tile of every map, maps
// in order, tiles column by column. An entry holds the tile's floor bits
// (where its type codes some), the coded bits of the fixed records (doors,
// teleporters, texts, actuators) that head its object list in the save's
// stored tables, and its other objects coded in full as a chain with index
// offsets. The later tile of a teleporter pair codes nothing at all.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dungeon/dungeon.h"
#include "saves/checkcode/coder.h"
#include "saves/records/tile_chain.h"
#include "saves/records/tile_walker.h"
#include "saves/suppression.h"

namespace vek_saves {

// Reads the entries of every tile of the maps of `map_info` whose width and
// height are not 0, at the decoder's position. The chains are found through
// the walker, which should hold the same map information.
SuppressionResult<std::vector<TileChain>> decode_tile_chains(CheckcodeDecoder& decoder,
                                                             const TileChainWalker& walker,
                                                             const vek_dungeon::DungeonMapInfo& map_info);

// The mask of the floor bits tile (map, x, y) codes, as both coders decide it
// from its tile byte in the walker's map information and, for a teleporter,
// from whether it has a partner; nothing for a tile that codes none or lies
// outside the maps.
std::optional<std::uint8_t> coded_floor_mask(const TileChainWalker& walker, std::size_t map, std::uint16_t x,
                                             std::uint16_t y);

// Writes the entries, one per tile in the same order. The save's geometry
// decides what each tile codes; an entry that says otherwise is refused
// (Unencodable, the field named from `[entry index]` on): a position other
// than its tile's, floor bits where none are coded or outside the coded
// ones, a chain flag that the teleporter pairs contradict, fixed records of
// another category or beyond those the walker finds, bodies longer than
// their records, an actuator value missing, surplus or wider than 9 bits.
SuppressionResult<void> encode_tile_chains(CheckcodeEncoder& encoder, const TileChainWalker& walker,
                                           const std::vector<TileChain>& entries,
                                           const vek_dungeon::DungeonMapInfo& map_info);

} // namespace vek_saves
