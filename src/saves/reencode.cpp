#include "saves/reencode.h"

#include <fmt/format.h>

#include <span>
#include <string>

#include "saves/records/read_back.h"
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

// " (the <step> failed: <error>)" for a decode step that failed, else nothing.
std::string gap_text(const std::optional<RecordStreamGap>& gap) {
    return gap ? fmt::format(" (the {} failed: {})", gap->step, gap->error.message()) : std::string();
}

// Decodes a file the re-encode wrote and compares the record stream it reads
// with the one it was given. The coders refuse every entry they know would
// read back otherwise; this is the net under them, so that a written save
// always reads back as the stream it was written from, also where the stream
// was copied as stored.
std::optional<SuppressionError> stream_read_back_error(std::span<const std::uint8_t> file,
                                                       const SaveFileFull& full,
                                                       const vek_dungeon::DungeonMapInfo& map_info,
                                                       const vek_graphics::Archive* archive) {
    const auto refused = [](const std::string& why) {
        return SuppressionError::unencodable("record_stream", "the written save " + why);
    };
    auto save = SaveFile::parse(file, full.save.big_endian);
    if (!save) return refused(fmt::format("does not read again ({})", save.error().message()));
    if (auto mismatch = section_mismatch(*save, full.save)) {
        return SuppressionError::unencodable(
            mismatch->field, fmt::format("{} bytes, but the written save reads back {}: the dungeon "
                                         "header cannot count them",
                                         mismatch->written, mismatch->read));
    }
    auto again = save->decode_full(map_info, archive);
    if (!again) return refused(fmt::format("does not decode again ({})", again.error().message()));
    if (again->record_stream_state != RecordStreamState::Whole)
        return refused("decodes only in part" + gap_text(again->record_stream_gap));
    // Without tile chains the record stream is copied behind the head as
    // stored: its tile chains stay as they were, whatever the maps hold.
    if (full.record_stream.tile_chains.empty()) again->record_stream.tile_chains.clear();
    return read_back_difference(again->record_stream, full.record_stream);
}

} // namespace

std::optional<SuppressionError> SaveFileFull::partial_stream_error() const {
    if (record_stream_state != RecordStreamState::Partial) return std::nullopt;
    return SuppressionError::unencodable(
        "record_stream", fmt::format("it was only partly decoded{}, so it cannot be written back",
                                     gap_text(record_stream_gap)));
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
    const bool with_stream = writes_record_stream(*this, map_info);
    if (with_stream) {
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
    std::vector<std::uint8_t> file =
        save.to_bytes_with_stream(save.big_endian, std::span(stream).first(stream.size() - 1), stream.back());
    // A stream that was written, or one decoded whole that stands behind the
    // head as stored, must read back.
    if (with_stream || (map_info && record_stream_state == RecordStreamState::Whole)) {
        if (auto e = stream_read_back_error(file, *this, *map_info, archive))
            return vek::unexpected(std::move(*e));
    }
    return file;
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
