// The record stream's entry for one tile: the tile's coded floor bits, the
// changeable bits of the fixed records (doors, teleporters, texts, actuators)
// that head its object list in the save's stored tables, and the tile's other
// objects coded in full as a chain. There is one entry per tile of every map,
// maps in map order, tiles column by column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "saves/checkcode.h"

namespace vek_saves {

// One of a tile's leading fixed records as coded.
struct ExistingChainRead {
    // 0 door, 1 teleporter, 2 text, 3 actuator.
    std::uint8_t rec_type = 0;
    // The record's bytes in the save's byte order, every bit outside its mask
    // 0; empty for a teleporter.
    std::vector<std::uint8_t> body;
    // The 9-bit value coded ahead of certain actuators' bodies.
    std::optional<std::uint16_t> actuator_extra;

    static constexpr std::string_view record_name = "ExistingChainRead";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("rec_type", self.rec_type);
        visit("body", self.body);
        visit("actuator_extra", self.actuator_extra);
    }

    bool operator==(const ExistingChainRead&) const = default;
};

struct TileChain {
    std::size_t map_index = 0;
    std::uint16_t tile_x = 0;
    std::uint16_t tile_y = 0;
    // The coded floor bits at their places in the tile byte; absent when the
    // tile type codes none. A door tile's bits 0-2 are the door's state.
    std::optional<std::uint8_t> floor_bits;
    // False for the later tile of a teleporter pair, whose chain is not coded.
    bool should_read_chain = true;
    std::vector<ExistingChainRead> existing_chain_reads;
    CheckcodeChain appended_records;

    static constexpr std::string_view record_name = "TileChain";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("map_index", self.map_index);
        visit("tile_x", self.tile_x);
        visit("tile_y", self.tile_y);
        visit("floor_bits", self.floor_bits);
        visit("should_read_chain", self.should_read_chain);
        visit("existing_chain_reads", self.existing_chain_reads);
        visit("appended_records", self.appended_records);
    }

    bool operator==(const TileChain&) const = default;
};

} // namespace vek_saves
