// What the editing operations share: finding a tile's entry of the record
// stream and a record among its appended records, and the record builders'
// common part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "saves/checkcode.h"
#include "saves/edit_error.h"
#include "saves/records/record_stream.h"
#include "support/result.h"

namespace vek_saves::edit {

// Loose items, also those a champion can hold: weapon, clothes, scroll, potion, chest, misc.
constexpr bool is_loose_item(std::uint8_t rec_type) { return rec_type >= 5 && rec_type <= 10; }

constexpr std::uint8_t creature_type = 4;
constexpr std::uint8_t chest_type = 9;

// The tile's entry: the first of the stream's tile chains at (map, x, y).
// RecordStreamUnavailable when the stream has no tile chains at all, NoTile
// when none stands at that place.
template <class Stream>
auto tile_chain_at(Stream& stream, std::size_t map, std::uint16_t x, std::uint16_t y)
    -> vek::Result<decltype(&stream.tile_chains.front()), EditProblem> {
    if (stream.tile_chains.empty()) return vek::unexpected(EditProblem::record_stream_unavailable());
    for (auto& tile : stream.tile_chains) {
        if (tile.map_index == map && tile.tile_x == x && tile.tile_y == y) return &tile;
    }
    return vek::unexpected(EditProblem::no_tile(map, x, y));
}

// The record at `slot` of the tile's appended records: the lookups above,
// then SlotOutOfRange.
template <class Stream>
auto record_at(Stream& stream, std::size_t map, std::uint16_t x, std::uint16_t y, std::size_t slot)
    -> vek::Result<decltype(&stream.tile_chains.front().appended_records.records.front()), EditProblem> {
    auto tile = tile_chain_at(stream, map, x, y);
    if (!tile) return vek::unexpected(std::move(tile).error());
    auto& records = (*tile)->appended_records.records;
    if (slot >= records.size()) return vek::unexpected(EditProblem::slot_out_of_range(slot, records.size()));
    return &records[slot];
}

// A record of the object's type, its body the object in the save's byte
// order and every other field empty; nothing when set_object refuses it.
std::optional<CheckcodeRecord> record_for(const DungeonObject& object, bool big_endian);

// (k, object) for each record k of the list that decodes.
std::vector<std::pair<std::size_t, DungeonObject>> decoded(const std::vector<CheckcodeRecord>& records,
                                                           bool big_endian);

} // namespace vek_saves::edit
