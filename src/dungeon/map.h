// Map: the 16-byte descriptor of one map. Besides where the map's body lies in
// the tile-data block, it packs the map's size and the lengths of the body's
// four graphics and creature lists into its words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"

namespace vek_dungeon {

struct Map {
    static constexpr std::size_t size = 16;

    // Offset of the body from the start of the tile-data block.
    std::uint16_t map_offset = 0;
    std::uint16_t flags_word = 0;
    std::uint8_t unused_4 = 0;
    std::uint8_t unused_5 = 0;
    std::uint8_t shift_x = 0;
    std::uint8_t shift_y = 0;
    // Bits 0-5 level, 6-10 width - 1, 11-15 height - 1.
    std::uint16_t map_size_word = 0;
    // Bits 0-3 wall graphics, 4-7 random wall decorations, 8-11 floor graphics.
    std::uint16_t num_graphs_word = 0;
    // Bits 0-3 door decoration graphics, 4-7 allowed creature types, 12-15 difficulty.
    std::uint16_t w12 = 0;
    // Bits 4-7 graphics style.
    std::uint16_t w14 = 0;

    static constexpr std::string_view record_name = "Map";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("map_offset", self.map_offset);
        visit("flags_word", self.flags_word);
        visit("unused_4", self.unused_4);
        visit("unused_5", self.unused_5);
        visit("shift_x", self.shift_x);
        visit("shift_y", self.shift_y);
        visit("map_size_word", self.map_size_word);
        visit("num_graphs_word", self.num_graphs_word);
        visit("w12", self.w12);
        visit("w14", self.w14);
    }

    // Reads the 16 fields from the start of the bytes; no value is tested.
    static Result<Map> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
    // Exactly 16 bytes.
    std::vector<std::uint8_t> to_bytes(ByteOrder order) const;

    // 1 to 32 each.
    std::uint8_t width() const { return static_cast<std::uint8_t>(((map_size_word >> 6) & 0x1F) + 1); }
    std::uint8_t height() const { return static_cast<std::uint8_t>((map_size_word >> 11) + 1); }
    std::uint8_t level() const { return static_cast<std::uint8_t>(map_size_word & 0x3F); }

    // The lengths of the body's four lists, 0 to 15 each.
    std::uint8_t allowed_creature_type_count() const { return static_cast<std::uint8_t>((w12 >> 4) & 0xF); }
    std::uint8_t wall_graphics_count() const { return static_cast<std::uint8_t>(num_graphs_word & 0xF); }
    std::uint8_t floor_graphics_count() const {
        return static_cast<std::uint8_t>((num_graphs_word >> 8) & 0xF);
    }
    std::uint8_t door_decoration_count() const { return static_cast<std::uint8_t>(w12 & 0xF); }

    // Bytes of the body: the tiles and the four lists, at most 1084.
    std::size_t body_size() const {
        return std::size_t{width()} * height() + allowed_creature_type_count() + wall_graphics_count() +
               floor_graphics_count() + door_decoration_count();
    }

    bool operator==(const Map&) const = default;
};

} // namespace vek_dungeon
