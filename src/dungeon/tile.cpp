/*
 * Splits a tile byte into its type from bits 5-7, bit 2 as a flag, and an attribute whose bits
 * depend on the type.
 */
#include "dungeon/tile.h"

namespace vek_dungeon {

DecodedTile Tile::decoded() const {
    DecodedTile out;
    out.tile_type = tile_type();
    out.bit2 = (value & 0x04) != 0;
    switch (out.tile_type) {
    case TileType::Wall:
        out.attribute = value & 0x03;
        break;
    case TileType::Floor:
        out.attribute = value & 0x0F;
        break;
    case TileType::Pit:
    case TileType::Stairs:
        out.attribute = (value >> 3) & 1;
        break;
    case TileType::Door:
        out.attribute = value & 0x07;
        break;
    case TileType::Teleporter:
        // Set only when bits 2 and 3 are both set: 0xAC, type 5, gives 1.
        out.attribute = (value & 0x0C) == 0x0C ? 1 : 0;
        break;
    case TileType::TrickWall:
    case TileType::Type7:
        out.attribute = (value >> 2) & 1;
        break;
    }
    return out;
}

} // namespace vek_dungeon
