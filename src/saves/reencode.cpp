#include "saves/reencode.h"

#include <fmt/format.h>

#include "saves/records/stream_writer.h"

namespace vek_saves {

namespace {

// The record stream is written when it can be: map information to walk the
// tiles, decoded tile chains, and one inventory per announced champion.
bool writes_record_stream(const SaveFileFull& full,
                          const std::optional<vek_dungeon::DungeonMapInfo>& map_info) {
    return map_info && !full.record_stream.tile_chains.empty() &&
           full.record_stream.champion_inventory.size() ==
               GameplaySections::champion_count(full.gameplay.savegamebuffer);
}

// A decoded record stream that the re-encode is asked to write (map
// information is given) but would pass over, because its inventories no
// longer match the party: the stored stream behind the changed head would no
// longer line up with it.
std::optional<SuppressionError> unwritten_stream_error(const SaveFileFull& full) {
    const std::size_t champions = GameplaySections::champion_count(full.gameplay.savegamebuffer);
    const std::size_t inventories = full.record_stream.champion_inventory.size();
    if (full.record_stream_state != RecordStreamState::Whole || full.record_stream.tile_chains.empty() ||
        inventories == champions)
        return std::nullopt;
    return SuppressionError::unencodable(
        "champion_inventory",
        fmt::format("{} inventories where savegamebuffer.heros_in_party_raw & 7 announces "
                    "{}, so the decoded record stream would not be written",
                    inventories, champions));
}

} // namespace

std::optional<SuppressionError> SaveFileFull::partial_stream_error() const {
    if (record_stream_state != RecordStreamState::Partial) return std::nullopt;
    const std::string why = record_stream_gap ? fmt::format(" (the {} failed: {})", record_stream_gap->step,
                                                            record_stream_gap->error.message())
                                              : std::string();
    return SuppressionError::unencodable(
        "record_stream", fmt::format("it was only partly decoded{}, so it cannot be written back", why));
}

SuppressionResult<std::vector<std::uint8_t>>
SaveFileFull::to_bytes_from_fields(const std::optional<vek_dungeon::DungeonMapInfo>& map_info,
                                   const vek_graphics::Archive* archive) const {
    if (map_info) {
        if (auto partial = partial_stream_error()) return vek::unexpected(std::move(*partial));
        if (auto unwritten = unwritten_stream_error(*this)) return vek::unexpected(std::move(*unwritten));
    }
    const bool beta = header.is_beta();
    SuppressionEncoder bits;
    gameplay.encode(bits, save.big_endian, beta);

    const std::vector<std::uint8_t> stored = save.stored_stream();
    if (writes_record_stream(*this, map_info)) {
        if (auto r = write_record_stream(bits, *this, *map_info, archive, beta, stored); !r)
            return vek::unexpected(std::move(r).error());
    } else {
        // The stored bits behind the new head; both numbers are bit counts.
        if (auto r = bits.splice_remaining_from(stored, bits.bit_count()); !r)
            return vek::unexpected(std::move(r).error());
    }

    const std::vector<std::uint8_t> stream = std::move(bits).finish();
    vek::ensure(!stream.empty(), "a re-encoded bit stream holds at least the game-state block");
    // Its last byte is the new flush byte, the bytes before it the new bit stream.
    return save.to_bytes_with_stream(save.big_endian, std::span(stream).first(stream.size() - 1),
                                     stream.back());
}

std::vector<std::uint8_t> SaveFileFull::to_bytes() const { return save.to_bytes(save.big_endian); }

SuppressionResult<std::vector<std::uint8_t>>
SaveFile::to_bytes_from_gameplay(GameplaySections gameplay) const {
    SaveFileFull full;
    full.gameplay = std::move(gameplay);
    full.save = *this;
    full.dungeon_header = dungeon_header;
    full.header = header;
    return full.to_bytes_from_fields(std::nullopt, nullptr);
}

} // namespace vek_saves
