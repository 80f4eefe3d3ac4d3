// Shared by the record-stream tests: builder saves parsed and decoded, what
// the builder says a decoder reads turned into the library's records, and
// the comparison of the two.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "dungeon/dungeon.h"
#include "graphics/archive.h"
#include "saves/checkcode.h"
#include "saves/records/record_stream.h"
#include "saves/reencode.h"
#include "saves/sksave.h"
#include "support/record_stream_builder.h"

namespace stream_test {

namespace fx = vek_fixtures;
using Bytes = std::vector<std::uint8_t>;

inline const fx::Release releases[] = {fx::Release::DosRetail, fx::Release::MacRetail, fx::Release::DosBeta};

inline bool big(fx::Release r) { return r == fx::Release::MacRetail; }
inline bool beta(fx::Release r) { return r == fx::Release::DosBeta; }

inline vek_dungeon::DungeonMapInfo dungeon_map_info(const fx::DungeonBuilder& dungeon) {
    vek_dungeon::DungeonMapInfo out;
    for (const auto& m : fx::map_info_of(dungeon))
        out.push_back({m.tiles, m.width, m.height, m.map_offset});
    return out;
}

inline vek_saves::SaveFile parse(const Bytes& file, fx::Release r) {
    return vek_saves::SaveFile::parse(file, big(r)).value();
}

inline vek_saves::CheckcodeRecord record_of(const fx::ReadRecord& r) {
    vek_saves::CheckcodeRecord out;
    out.rec_type = r.rec_type;
    out.data = r.data;
    out.ai_spec_flags = r.ai_spec_flags;
    out.chest_class = r.chest_class;
    for (const auto& sub : r.sub_records)
        out.sub_records.push_back(record_of(sub));
    out.cloud_index = r.cloud_index;
    out.termination_value = r.termination_value;
    out.index_offset = r.index_offset;
    out.chest_extra_flag = r.chest_extra_flag;
    return out;
}

inline std::optional<vek_saves::CheckcodeRecord> record_of(const std::optional<fx::ReadRecord>& r) {
    if (!r) return std::nullopt;
    return record_of(*r);
}

// The record stream the builder says a decoder reads (raw arrays aside).
inline vek_saves::RecordStream stream_of(const fx::ReadStream& read) {
    vek_saves::RecordStream s;
    for (const auto& slots : read.inventory) {
        auto& out = s.champion_inventory.emplace_back();
        for (const auto& slot : slots)
            out.push_back(record_of(slot));
    }
    s.cursor_item = record_of(read.cursor);
    for (const auto& [timer, record] : read.links) {
        vek_saves::CheckcodeChain chain;
        if (record) chain.records.push_back(record_of(*record));
        s.timer_actuator_links.push_back({timer, chain});
    }
    for (const auto& t : read.tiles) {
        vek_saves::TileChain tile;
        tile.map_index = t.map;
        tile.tile_x = t.x;
        tile.tile_y = t.y;
        tile.floor_bits = t.floor_bits;
        tile.should_read_chain = t.reads_chain;
        for (const auto& f : t.fixed)
            tile.existing_chain_reads.push_back({f.category, f.body, f.actuator_extra});
        for (const auto& r : t.appended)
            tile.appended_records.records.push_back(record_of(r));
        s.tile_chains.push_back(std::move(tile));
    }
    for (const auto& [type, value] : read.postfix)
        s.cloud_postfix.push_back({type, 0, value});
    s.phase7_end_bit = read.end_bit;
    return s;
}

// Compares a decoded stream with the builder's, list by list, so that a
// failure names the part that differs.
inline void expect_stream(const vek_saves::RecordStream& got, const fx::ReadStream& read) {
    const vek_saves::RecordStream want = stream_of(read);
    EXPECT_EQ(got.champion_inventory, want.champion_inventory);
    EXPECT_EQ(got.cursor_item, want.cursor_item);
    EXPECT_EQ(got.timer_actuator_links, want.timer_actuator_links);
    ASSERT_EQ(got.tile_chains.size(), want.tile_chains.size());
    for (std::size_t i = 0; i < want.tile_chains.size(); ++i)
        EXPECT_EQ(got.tile_chains[i], want.tile_chains[i]) << "tile entry " << i;
    EXPECT_EQ(got.cloud_postfix, want.cloud_postfix);
    EXPECT_EQ(got.phase7_end_bit, want.phase7_end_bit);
}

using fx::archive_for;

// The 16-bit words of a section, read in the given byte order; an odd last
// byte is no word.
inline std::vector<std::uint16_t> words_of(const Bytes& section, bool big_endian) {
    std::vector<std::uint16_t> out;
    for (std::size_t at = 0; at + 1 < section.size(); at += 2) {
        const unsigned first = section[at], second = section[at + 1];
        out.push_back(static_cast<std::uint16_t>(big_endian ? first << 8 | second : second << 8 | first));
    }
    return out;
}

// A builder save's file, parsed, and its map information.
struct Built {
    Bytes file;
    vek_saves::SaveFile save;
    vek_dungeon::DungeonMapInfo map_info;
};

// A tile whose stored object list is `stored`, nothing coded for it yet.
inline fx::StreamTile stored_tile(std::size_t map, std::uint8_t x, std::uint8_t y,
                                  std::vector<fx::BuiltRecord> stored) {
    fx::StreamTile t;
    t.map = map;
    t.x = x;
    t.y = y;
    t.stored = std::move(stored);
    return t;
}

inline Built built(const fx::SaveBuilder& builder) {
    Built b{builder.build(), {}, dungeon_map_info(builder.dungeon)};
    b.save = parse(b.file, builder.release);
    return b;
}

} // namespace stream_test
