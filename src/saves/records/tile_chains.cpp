/*
 * Decodes and re-encodes the tile part of the record stream: one TileChain per tile position of
 * every map with a non-zero size, maps in order, each map column by column. For each position,
 * plan_tile uses the tile byte and the stored object lists to decide whether masked floor bits are
 * coded and whether the tile's chain is coded. decode_tile and write_tile follow that same plan:
 * floor bits first, then the fixed leading records of the stored list, then the appended chain.
 * Each pass shares one WalkSteps count, checked against walk_budget after every tile. The writer
 * refuses any entry that would not read back as it stands.
 */
#include "saves/records/tile_chains.h"

#include <fmt/format.h>

#include <string>

#include "dungeon/tile.h"
#include "saves/sksave.h"
#include "support/checked.h"

namespace vek_saves {

namespace {

constexpr std::uint8_t teleporter_category = 1;
constexpr std::uint8_t actuator_category = 3;
constexpr std::uint8_t teleporter_tile = 5;
// The actuator value goes through FF 01: 9 bits.
constexpr unsigned actuator_extra_low_bits = 1;
// write_fixed_record refuses a larger actuator_extra before writing anything, since only 9 bits
// are coded.
constexpr std::uint16_t max_actuator_extra = 0x1FF;

// The tiles of the maps that their tile lists hold.
std::uint64_t tile_count(const vek_dungeon::DungeonMapInfo& map_info) {
    // Each map counts at most the bytes its tile list holds: a 32 by 32 map with 1000 tile bytes
    // counts 1000, not 1024. Width times height is widened to 64 bits before multiplying.
    std::uint64_t tiles = 0;
    for (const auto& map : map_info)
        tiles += std::min<std::uint64_t>(std::uint64_t{map.width} * map.height, map.tiles.size());
    return tiles;
}

// Steps the walks of one pass may take: a generous multiple of what chains
// that no two tiles share can need, and still linear in the save.
std::uint64_t walk_budget(const TileChainWalker& walker, const vek_dungeon::DungeonMapInfo& map_info) {
    // The budget covers a whole pass, not one tile: with limit() 1000 and 2048 tiles, the pass may
    // take 16 * 3048 + 65536 = 114304 steps in all.
    return 16 * (walker.limit() + tile_count(map_info)) + 65536;
}

// The floor mask of a tile type; a teleporter tile codes one only when it has no partner.
std::optional<std::uint8_t> floor_mask(std::uint8_t tile_type, bool has_destination) {
    // Only the set bits of the mask are coded, high bit first, so 0x07 codes three bits and each
    // other mask codes one. Types with no mask code no floor bits.
    switch (tile_type) {
    case 2:
        return 0x08;
    case 4:
        return 0x07;
    case teleporter_tile:
        // A teleporter whose destination was found codes no floor bits; one without a destination
        // codes bit 0x08, as a type 2 tile does.
        if (has_destination) return std::nullopt;
        return 0x08;
    case 6:
        return 0x04;
    default:
        return std::nullopt;
    }
}

// The later tile of a teleporter pair, whose partner came earlier in walk order.
bool partner_came_first(const TeleporterDestination& to, std::size_t map, std::uint16_t x, std::uint16_t y,
                        bool beta) {
    // A partner on an earlier map always makes this tile the later one. On the same map only a
    // beta save compares positions, x first and then y as the walk goes: tile (3, 5) with partner
    // (3, 2) is the later tile in a beta save, but codes its own chain otherwise. A partner on a
    // later map never makes it the later one.
    if (to.map < map) return true;
    return beta && to.map == map && (to.x < x || (to.x == x && to.y < y));
}

// The leading run of objects of categories 0 to 3 of a tile's chain.
void append_leading_run(const TileChainWalker& walker, std::size_t map, std::uint16_t x, std::uint16_t y,
                        WalkSteps& steps, std::vector<ChainEntry>& out) {
    // The walk charges its steps to the caller's shared count. The run ends at the first object of
    // category above 3, so objects of category 0 to 3 that follow it are not counted as fixed
    // records.
    auto it = walker.walk(map, x, y, &steps);
    while (const auto entry = it.next()) {
        if (entry->category > actuator_category) return;
        out.push_back(*entry);
    }
}

// The tile's fixed records: its own leading run and, in a beta save, that
// of its teleporter partner.
std::vector<ChainEntry> fixed_records(const TileChainWalker& walker, std::size_t map, std::uint16_t x,
                                      std::uint16_t y, const std::optional<TeleporterDestination>& to,
                                      bool beta, WalkSteps& steps) {
    std::vector<ChainEntry> out;
    append_leading_run(walker, map, x, y, steps, out);
    // The partner's run follows the tile's own, and write_tile expects existing_chain_reads in
    // this same order.
    if (beta && to) append_leading_run(walker, to->map, to->x, to->y, steps, out);
    return out;
}

// Only an actuator whose type the walker can read, and whose type is listed below, codes the 9-bit
// value; an unreadable type codes none.
bool codes_actuator_extra(const TileChainWalker& walker, ChainEntry entry) {
    if (entry.category != actuator_category) return false;
    const auto type = walker.actuator_type(entry.index);
    if (!type) return false;
    switch (*type) {
    case 27:
    case 29:
    case 39:
    case 44:
    case 45:
    case 48:
    case 50:
    case 65:
        return true;
    default:
        return false;
    }
}

// What one tile codes, as the geometry and the stored sections decide.
struct TilePlan {
    std::uint8_t tile_type = 0;
    std::optional<TeleporterDestination> destination;
    std::optional<std::uint8_t> floor_mask;
    bool reads_chain = true;
};

TilePlan plan_tile(const TileChainWalker& walker, std::uint8_t tile, std::size_t map, std::uint16_t x,
                   std::uint16_t y, bool beta, WalkSteps& steps) {
    TilePlan plan;
    plan.tile_type = static_cast<std::uint8_t>(vek_dungeon::Tile{tile}.tile_type());
    // Only teleporter tiles look up a destination. The lookup may find none, which leaves the tile
    // coding floor bits and its own chain.
    if (plan.tile_type == teleporter_tile)
        plan.destination = find_teleporter_detail(walker, map, x, y, &steps);
    plan.floor_mask = floor_mask(plan.tile_type, plan.destination.has_value());
    // The chain is skipped only for the later tile of a resolved pair. The earlier tile keeps its
    // coded chain and, in a beta save, also carries the partner's fixed records.
    plan.reads_chain = !(plan.destination && partner_came_first(*plan.destination, map, x, y, beta));
    return plan;
}

// Calls visit(map, x, y, tile) for every tile position of the maps with both
// sizes non-zero, in walk order, until it returns an error. `tile` is the
// tile's byte, or the error for a tile list too short to hold it.
using TileByte = SuppressionResult<std::uint8_t>;
// The tile index is column-major, x times height plus y: with height 32, tile (2, 5) is byte 69. A
// position past a short tile list is not skipped; the error goes to visit, and both callers stop
// on it.
template <class Visit>
SuppressionResult<void> for_each_tile(const vek_dungeon::DungeonMapInfo& map_info, Visit&& visit) {
    for (std::size_t m = 0; m < map_info.size(); ++m) {
        const auto& info = map_info[m];
        // A map with a zero size has no entries at all, so it takes no place in the stream.
        if (info.width == 0 || info.height == 0) continue;
        for (std::uint16_t x = 0; x < info.width; ++x) {
            for (std::uint16_t y = 0; y < info.height; ++y) {
                const std::size_t t = std::size_t{x} * info.height + y;
                const TileByte tile =
                    t < info.tiles.size()
                        ? TileByte(info.tiles[t])
                        : TileByte(
                              vek::unexpected(SuppressionError::source_too_short(t + 1, info.tiles.size())));
                if (auto r = visit(m, x, y, tile); !r) return r;
            }
        }
    }
    return {};
}

SuppressionError unencodable(std::string field, std::string detail) {
    return SuppressionError::unencodable(std::move(field), std::move(detail));
}

// The entry of one tile as the plan says: no bits for the later tile of a
// teleporter pair, else its floor bits, fixed records and chain.
SuppressionResult<TileChain> decode_tile(CheckcodeDecoder& decoder, const TileChainWalker& walker,
                                         const TilePlan& plan, std::size_t m, std::uint16_t x,
                                         std::uint16_t y, WalkSteps& steps) {
    TileChain entry;
    entry.map_index = m;
    entry.tile_x = x;
    entry.tile_y = y;
    // Floor bits come first. The later tile of a pair has a destination and therefore no floor
    // mask, so its entry codes no bits at all.
    if (plan.floor_mask) {
        auto bits = decoder.read_masked_byte(*plan.floor_mask);
        if (!bits) return vek::unexpected(std::move(bits).error());
        entry.floor_bits = *bits;
    }
    if (!plan.reads_chain) {
        entry.should_read_chain = false;
        return entry;
    }
    for (const ChainEntry fixed : fixed_records(walker, m, x, y, plan.destination, decoder.beta, steps)) {
        ExistingChainRead read;
        read.rec_type = fixed.category;
        // A teleporter's fixed record codes nothing and keeps an empty body. For the other
        // categories, the actuator value, when coded, comes before the masked body.
        if (fixed.category != teleporter_category) {
            if (codes_actuator_extra(walker, fixed)) {
                auto extra = read_split_value(decoder.bits, actuator_extra_low_bits, decoder.big_endian);
                if (!extra) return vek::unexpected(std::move(extra).error());
                read.actuator_extra = *extra;
            }
            auto body = decoder.bits.decode_record(decoder.masks().table(fixed.category),
                                                   record_size(fixed.category), 1);
            if (!body) return vek::unexpected(std::move(body).error());
            read.body = std::move(*body);
        }
        entry.existing_chain_reads.push_back(std::move(read));
    }
    // The tile's other objects follow as a full chain, after every fixed record.
    auto chain = decoder.read_chain(true, true);
    if (!chain) return vek::unexpected(std::move(chain).error());
    entry.appended_records = std::move(*chain);
    return entry;
}

} // namespace

std::optional<std::uint8_t> coded_floor_mask(const TileChainWalker& walker, std::size_t map, std::uint16_t x,
                                             std::uint16_t y) {
    const auto& maps = walker.map_info();
    // Positions outside the map, or past a short tile list, code no floor bits here.
    if (map >= maps.size() || x >= maps[map].width || y >= maps[map].height) return std::nullopt;
    const std::size_t t = std::size_t{x} * maps[map].height + y;
    if (t >= maps[map].tiles.size()) return std::nullopt;
    // This count is local and never compared with a budget.
    WalkSteps steps;
    // The pair test does not depend on the release.
    return plan_tile(walker, maps[map].tiles[t], map, x, y, false, steps).floor_mask;
}

SuppressionResult<std::vector<TileChain>> decode_tile_chains(CheckcodeDecoder& decoder,
                                                             const TileChainWalker& walker,
                                                             const vek_dungeon::DungeonMapInfo& map_info) {
    std::vector<TileChain> out;
    // One entry is pushed per tile position, so a complete set of tile lists fills exactly this
    // reservation.
    out.reserve(static_cast<std::size_t>(tile_count(map_info)));
    // The step count runs across the whole pass, so long walks on many tiles add up against the
    // one budget.
    WalkSteps steps;
    const std::uint64_t budget = walk_budget(walker, map_info);
    auto done = for_each_tile(map_info,
                              [&](std::size_t m, std::uint16_t x, std::uint16_t y,
                                  const TileByte& tile) -> SuppressionResult<void> {
                                  if (!tile) return vek::unexpected(tile.error());
                                  const TilePlan plan =
                                      plan_tile(walker, *tile, m, x, y, decoder.beta, steps);
                                  auto entry = decode_tile(decoder, walker, plan, m, x, y, steps);
                                  if (!entry) return vek::unexpected(std::move(entry).error());
                                  out.push_back(std::move(*entry));
                                  // Every tile counts, also one that codes nothing.
                                  if (steps.taken > budget)
                                      return vek::unexpected(SuppressionError::chains_too_long(budget));
                                  return {};
                              });
    if (!done) return vek::unexpected(std::move(done).error());
    return out;
}

namespace {

// The entry's place in walk order.
SuppressionResult<void> check_position(const TileChain& entry, std::size_t m, std::uint16_t x,
                                       std::uint16_t y) {
    const auto misplaced = [&](const char* field, std::uint64_t value) {
        return vek::unexpected(unencodable(
            field, fmt::format("{} where the entry stands for tile ({}, {}) of map {} in walk order", value,
                               x, y, m)));
    };
    // Fields are compared in the order map, x, then y, and the first mismatch is the one reported.
    if (entry.map_index != m) return misplaced("map_index", entry.map_index);
    if (entry.tile_x != x) return misplaced("tile_x", entry.tile_x);
    if (entry.tile_y != y) return misplaced("tile_y", entry.tile_y);
    return {};
}

// Floor bits must match the plan exactly. Bits set where no mask is coded, bits absent where one
// is, and bits outside the mask are all refused, since each would read back differently.
SuppressionResult<void> write_floor_bits(CheckcodeEncoder& encoder, const TileChain& entry,
                                         const TilePlan& plan, std::size_t m, std::uint16_t x,
                                         std::uint16_t y) {
    if (!plan.floor_mask) {
        if (!entry.floor_bits) return {};
        return vek::unexpected(unencodable(
            "floor_bits",
            fmt::format("{:#04x} is set, but a tile of type {}{} codes no floor bits", *entry.floor_bits,
                        plan.tile_type, plan.destination ? " in a teleporter pair" : "")));
    }
    // Absent floor bits would be stored as 0 and read back as 0. This is how
    // a teleporter tile whose partner an edit of the object lists took away
    // (so that it codes floor bits again) meets the writer.
    if (!entry.floor_bits) {
        return vek::unexpected(unencodable(
            "floor_bits", fmt::format("absent, but tile ({}, {}) of map {}, of type {}{}, codes floor bits "
                                      "through {:#04x}; they would read back as 0x00",
                                      x, y, m, plan.tile_type,
                                      plan.tile_type == teleporter_tile ? " with no teleporter partner" : "",
                                      *plan.floor_mask)));
    }
    const std::uint8_t value = *entry.floor_bits;
    if ((value & ~*plan.floor_mask) != 0) {
        return vek::unexpected(
            unencodable("floor_bits", fmt::format("{:#04x} holds bits outside {:#04x}, the floor bits a tile "
                                                  "of type {} codes",
                                                  value, *plan.floor_mask, plan.tile_type)));
    }
    // With mask 0x07 and value 0x05 this writes 1, 0, 1. Bits outside the mask were refused above,
    // so none are dropped.
    for (int bit = 7; bit >= 0; --bit) {
        if ((*plan.floor_mask >> bit & 1) != 0) encoder.bits.write_1bit((value >> bit & 1) != 0);
    }
    return {};
}

SuppressionResult<void> check_skipped_entry(const TileChain& entry) {
    if (!entry.existing_chain_reads.empty()) {
        return vek::unexpected(unencodable(
            "existing_chain_reads",
            fmt::format("{} fixed records for the later tile of a teleporter pair, which codes none",
                        entry.existing_chain_reads.size())));
    }
    if (!entry.appended_records.records.empty()) {
        return vek::unexpected(unencodable(
            "appended_records", fmt::format("{} records for the later tile of a teleporter pair, which "
                                            "codes no chain; they would be lost",
                                            entry.appended_records.records.size())));
    }
    return {};
}

SuppressionResult<void> write_fixed_record(CheckcodeEncoder& encoder, const TileChainWalker& walker,
                                           ChainEntry fixed, const ExistingChainRead& read) {
    // The category comes from the stored object list, not from the entry; rec_type only has to
    // agree with it.
    if (read.rec_type != fixed.category) {
        return vek::unexpected(
            unencodable("rec_type", fmt::format("{} where the tile's stored object list holds a record of "
                                                "category {}",
                                                read.rec_type, fixed.category)));
    }
    // Mismatches in both directions are refused, so the actuator value is present exactly when it
    // gets coded.
    const bool extra_coded = codes_actuator_extra(walker, fixed);
    if (read.actuator_extra && !extra_coded) {
        return vek::unexpected(unencodable(
            "actuator_extra", fmt::format("{} is set, but this record codes no actuator value; it would read "
                                          "back as absent",
                                          *read.actuator_extra)));
    }
    if (!read.actuator_extra && extra_coded) {
        return vek::unexpected(
            unencodable("actuator_extra", "absent, but the stored actuator's type codes a 9-bit value"));
    }
    // A teleporter is never an actuator, so it reaches here with no actuator value, and it must
    // also have no body.
    if (fixed.category == teleporter_category) {
        if (read.body.empty()) return {};
        return vek::unexpected(unencodable(
            "body", fmt::format("{} bytes for a teleporter, which codes no body", read.body.size())));
    }
    const std::size_t size = record_size(fixed.category);
    // A shorter body is passed to encode_record as it stands, together with the full record size.
    if (read.body.size() > size) {
        return vek::unexpected(unencodable(
            "body", fmt::format("{} bytes where a record of category {} holds {}; the rest would be lost",
                                read.body.size(), fixed.category, size)));
    }
    if (read.actuator_extra) {
        if (*read.actuator_extra > max_actuator_extra) {
            return vek::unexpected(
                unencodable("actuator_extra", fmt::format("{} is wider than its 9 coded bits (at most {})",
                                                          *read.actuator_extra, max_actuator_extra)));
        }
        // The value is written before the body, the order in which decode_tile reads them.
        write_split_value(encoder.bits, *read.actuator_extra, actuator_extra_low_bits, encoder.big_endian);
    }
    return encoder.bits.encode_record(read.body, encoder.masks().table(fixed.category), size, 1);
}

SuppressionResult<void> write_tile(CheckcodeEncoder& encoder, const TileChainWalker& walker,
                                   const TileChain& entry, const TilePlan& plan, std::size_t m,
                                   std::uint16_t x, std::uint16_t y, WalkSteps& steps) {
    if (auto r = check_position(entry, m, x, y); !r) return r;
    // should_read_chain must agree with the plan, which comes from the stored sections rather than
    // from the entry.
    if (entry.should_read_chain != plan.reads_chain) {
        return vek::unexpected(unencodable(
            "should_read_chain",
            plan.reads_chain ? std::string("false, but the tile is not the later tile of a teleporter pair, "
                                           "so its chain is coded")
                             : std::string("true, but the tile is the later tile of a teleporter pair, "
                                           "whose chain is not coded")));
    }
    if (auto r = write_floor_bits(encoder, entry, plan, m, x, y); !r) return r;
    if (!plan.reads_chain) return check_skipped_entry(entry);

    // The fixed records are walked again from the stored lists; the entry supplies only their
    // coded bits.
    const auto fixed = fixed_records(walker, m, x, y, plan.destination, encoder.beta, steps);
    const auto& reads = entry.existing_chain_reads;
    for (std::size_t k = 0; k < fixed.size(); ++k) {
        // With 3 fixed records and 2 reads, the error says 3 were needed and 2 are there.
        if (k >= reads.size())
            return vek::unexpected(SuppressionError::source_too_short(reads.size() + 1, reads.size()));
        if (auto r = write_fixed_record(encoder, walker, fixed[k], reads[k]); !r)
            return vek::unexpected(std::move(r).error().within(fmt::format("existing_chain_reads[{}]", k)));
    }
    if (reads.size() > fixed.size()) {
        return vek::unexpected(unencodable(
            "existing_chain_reads",
            fmt::format("{} fixed records where the tile's stored object list heads with {}; the rest would "
                        "be lost",
                        reads.size(), fixed.size())));
    }
    if (auto r = encoder.write_chain(entry.appended_records, true, true); !r)
        return vek::unexpected(std::move(r).error().within("appended_records"));
    return {};
}

} // namespace

SuppressionResult<void> encode_tile_chains(CheckcodeEncoder& encoder, const TileChainWalker& walker,
                                           const std::vector<TileChain>& entries,
                                           const vek_dungeon::DungeonMapInfo& map_info) {
    // g indexes the entries and advances once per visited tile, so entries pair with tile
    // positions in walk order.
    std::size_t g = 0;
    WalkSteps steps;
    const std::uint64_t budget = walk_budget(walker, map_info);
    auto done = for_each_tile(
        map_info,
        [&](std::size_t m, std::uint16_t x, std::uint16_t y,
            const TileByte& tile) -> SuppressionResult<void> {
            // When there are more positions than entries, the error names g + 1 entries needed
            // against the number present.
            if (g >= entries.size())
                return vek::unexpected(SuppressionError::source_too_short(g + 1, entries.size()));
            if (!tile) return vek::unexpected(tile.error());
            const TilePlan plan = plan_tile(walker, *tile, m, x, y, encoder.beta, steps);
            // A refusal is wrapped with the entry's index, so its path reads inward from that
            // entry.
            if (auto r = write_tile(encoder, walker, entries[g], plan, m, x, y, steps); !r)
                return vek::unexpected(std::move(r).error().within(fmt::format("[{}]", g)));
            ++g;
            // The check comes after the entry is written, so the tile that crosses the budget is
            // still written before the pass fails.
            if (steps.taken > budget) return vek::unexpected(SuppressionError::chains_too_long(budget));
            return {};
        });
    if (!done) return done;
    // Entries left over after the walk are refused, reported as g positions against entries.size()
    // entries.
    if (g != entries.size()) return vek::unexpected(SuppressionError::source_too_short(g, entries.size()));
    return {};
}

} // namespace vek_saves
