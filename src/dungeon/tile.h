// Tile: the one byte that each tile of a map body holds. Bits 5-7 are its
// type, bit 4 says the tile holds objects, bits 0-3 depend on the type.
#pragma once

#include <cstdint>

namespace vek_dungeon {

// The eight tile types, named after their use in the game.
enum class TileType : std::uint8_t {
    Wall = 0,
    Floor = 1,
    Pit = 2,
    Stairs = 3,
    Door = 4,
    Teleporter = 5,
    TrickWall = 6,
    Type7 = 7,
};

// The low 3 bits of any value.
constexpr TileType tile_type_from_bits(std::uint8_t value) { return static_cast<TileType>(value & 7); }

// A tile's type with the attribute its low bits carry for that type.
struct DecodedTile {
    TileType tile_type = TileType::Wall;
    std::uint8_t attribute = 0;
    bool bit2 = false;

    bool operator==(const DecodedTile&) const = default;
};

struct Tile {
    static constexpr std::uint8_t has_objects_bit = 0x10;

    std::uint8_t value = 0;

    constexpr TileType tile_type() const {
        return tile_type_from_bits(static_cast<std::uint8_t>(value >> 5));
    }
    constexpr bool has_objects() const { return (value & has_objects_bit) != 0; }
    DecodedTile decoded() const;

    bool operator==(const Tile&) const = default;
};

} // namespace vek_dungeon
