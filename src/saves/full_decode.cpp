// The full decode of a save's bit stream and the partial decoders that stop
// after the game-state block or the gameplay sections.
#include <algorithm>

#include "saves/checkcode/coder.h"
#include "saves/class_masks.h"
#include "saves/gameplay.h"
#include "saves/records/phases.h"
#include "saves/records/record_stream.h"
#include "saves/records/tile_chains.h"
#include "saves/records/tile_walker.h"
#include "saves/reencode.h"
#include "saves/sksave.h"

namespace vek_saves {

namespace {

// Runs the steps of the record stream that the decode lets fail: the first
// failure is kept, with its step, and marks the stream partial.
class StreamSteps {
public:
    // The step's value, or nothing (noting the failure) when it failed.
    template <class T> std::optional<T> take(const char* step, SuppressionResult<T> result) {
        // Records only the first failure. Later failures still yield nothing but leave the gap as
        // it is, so the gap names the earliest step that failed.
        if (result) return std::move(*result);
        if (!gap_) gap_ = RecordStreamGap{step, std::move(result).error()};
        return std::nullopt;
    }

    // Rvalue-qualified, so the gap is moved out once at the end. The state is Whole exactly when
    // no step failed.
    void finish(SaveFileFull& full) && {
        full.record_stream_state = gap_ ? RecordStreamState::Partial : RecordStreamState::Whole;
        full.record_stream_gap = std::move(gap_);
    }

private:
    std::optional<RecordStreamGap> gap_;
};

} // namespace

// The game-state head up to the timers must decode, or the whole call fails. Later steps only mark
// the stream partial, except for the tile chains when an archive is given.
SuppressionResult<SaveFileFull> SaveFile::decode_full(const vek_dungeon::DungeonMapInfo& map_info,
                                                      const vek_graphics::Archive* archive) const {
    const bool beta = header.is_beta();
    const std::vector<std::uint8_t> buffer = stored_stream();
    // Beta decoding starts at offset 2, clamped to the buffer's size so that a short buffer does
    // not start past its end; retail decoding starts at 0.
    SuppressionDecoder bits(buffer, beta ? std::min<std::size_t>(2, buffer.size()) : 0);
    StreamSteps steps;

    auto head = GameplaySections::decode_before_timers(bits, big_endian, beta);
    if (!head) return vek::unexpected(std::move(head).error());
    SaveFileFull full;
    full.gameplay = std::move(*head);
    const SaveGameBuffer& sgb = full.gameplay.savegamebuffer;
    // The timer count comes from the game-state block decoded just above, so the timers can only
    // follow it.
    if (auto timers =
            steps.take("timers", decode_timers(bits, GameplaySections::timer_count(sgb), big_endian)))
        full.gameplay.timers = std::move(*timers);

    RecordStream& stream = full.record_stream;
    stream.raw_arrays = RawRecordArrays::to_raw_section(raw_record_arrays);
    const vek_dungeon::DungeonMapInfo tiles = save_map_info(map_info);
    const TileChainWalker walker(obj_link_arrays, obj_list, raw_record_arrays, big_endian, tiles);
    CheckcodeDecoder decoder(bits, big_endian, beta);
    // Without an archive, the two class masks keep the decoder's defaults.
    if (archive != nullptr) {
        decoder.moneybox_mask = compute_moneybox_cls2_mask(*archive);
        decoder.alt_species_mask = compute_creature_alt_species_mask(*archive);
    }

    // Narrowed to one byte for decode_phases_4_5.
    const auto champions = static_cast<std::uint8_t>(GameplaySections::champion_count(sgb));
    if (auto party = steps.take("inventory slots and cursor item", decode_phases_4_5(decoder, champions))) {
        stream.champion_inventory = std::move(party->first);
        stream.cursor_item = std::move(party->second);
    }
    // Reads full.gameplay.timers, which keeps its earlier value when the timers step failed.
    if (auto links =
            steps.take("timer-actuator links", decode_timer_actuator_links(decoder, full.gameplay.timers)))
        stream.timer_actuator_links = std::move(*links);
    auto tile_chains = decode_tile_chains(decoder, walker, tiles);
    // With an archive, a tile-chain failure fails the whole decode; without one, it only marks the
    // stream partial and leaves tile_chains unset.
    if (!tile_chains && archive != nullptr) return vek::unexpected(std::move(tile_chains).error());
    if (auto chains = steps.take("tile chains", std::move(tile_chains)))
        stream.tile_chains = std::move(*chains);
    if (auto postfix = steps.take("cloud postfix", decode_cloud_postfix(decoder)))
        stream.cloud_postfix = std::move(*postfix);
    // The position reached after the last step, counting failed steps.
    stream.phase7_end_bit = bits.bit_position();

    full.save = *this;
    full.dungeon_header = dungeon_header;
    full.header = header;
    std::move(steps).finish(full);
    return full;
}

SuppressionResult<std::pair<SaveGameBuffer, std::size_t>> SaveFile::decode_savegamebuffer() const {
    // The beta decode takes no byte-order flag.
    if (header.is_beta()) return SaveGameBuffer::decode_from_suppression_beta(bitstream);
    return SaveGameBuffer::decode_from_suppression(bitstream, big_endian);
}

SuppressionResult<std::pair<SaveGameBuffer, SuppressionDecoder>> SaveFile::decode_suppression_start() const {
    SuppressionDecoder bits(bitstream);
    // Passes false for beta, so the header's beta flag is not consulted here. The decoder returned
    // with the block stands after it.
    auto sgb = vek_saves::decode_savegamebuffer(bits, big_endian, false);
    if (!sgb) return vek::unexpected(std::move(sgb).error());
    return std::pair{*sgb, bits};
}

SuppressionResult<GameplaySections> SaveFile::decode_gameplay_sections() const {
    if (header.is_beta()) return GameplaySections::decode_beta(bitstream);
    return GameplaySections::decode(bitstream, big_endian);
}

SuppressionResult<std::pair<GameplaySections, RawRecordArrays>> SaveFile::decode_with_raw_arrays() const {
    // Uses the retail decode whatever header.is_beta() says, unlike decode_gameplay_sections.
    auto gameplay = GameplaySections::decode(bitstream, big_endian);
    if (!gameplay) return vek::unexpected(std::move(gameplay).error());
    return std::pair{std::move(*gameplay), RawRecordArrays::to_raw_section(raw_record_arrays)};
}

SuppressionResult<std::pair<GameplaySections, RecordStream>> SaveFile::decode_with_record_stream() const {
    auto decoded = decode_with_raw_arrays();
    if (!decoded) return vek::unexpected(std::move(decoded).error());
    // Only the raw arrays are filled, and the other stream parts keep their defaults, since no
    // record phase runs.
    RecordStream stream;
    stream.raw_arrays = std::move(decoded->second);
    return std::pair{std::move(decoded->first), std::move(stream)};
}

} // namespace vek_saves
