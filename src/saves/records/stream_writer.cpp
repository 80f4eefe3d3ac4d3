/*
 * Writes the edited record stream behind the re-encoded gameplay head. It builds one chain coder
 * over the same bit encoder, then writes the inventory slots and cursor item, the timer-actuator
 * links, the tile chains and the cloud postfix in that order, stopping at the first refusal.
 * Finally it copies the stored stream's bits from phase7_end_bit onward.
 */
#include "saves/records/stream_writer.h"

#include "saves/checkcode/coder.h"
#include "saves/class_masks.h"
#include "saves/records/phases.h"
#include "saves/records/tile_chains.h"
#include "saves/records/tile_walker.h"
#include "saves/reencode.h"

namespace vek_saves {

SuppressionResult<void> write_record_stream(SuppressionEncoder& bits, const SaveFileFull& full,
                                            const vek_dungeon::DungeonMapInfo& map_info,
                                            const vek_graphics::Archive* archive, bool beta,
                                            std::span<const std::uint8_t> stored_stream) {
    const SaveFile& save = full.save;
    const RecordStream& stream = full.record_stream;
    // The tiles come from the save's own sections, so the walker and the tile coder see the layout
    // the stored chains were coded against.
    const vek_dungeon::DungeonMapInfo tiles = save.save_map_info(map_info);
    const TileChainWalker walker(save.obj_link_arrays, save.obj_list, save.raw_record_arrays, save.big_endian,
                                 tiles);
    CheckcodeEncoder encoder(bits, save.big_endian, beta);
    // Without an archive, the two class masks keep the coder's defaults.
    if (archive != nullptr) {
        encoder.moneybox_mask = compute_moneybox_cls2_mask(*archive);
        encoder.alt_species_mask = compute_creature_alt_species_mask(*archive);
    }

    if (auto r = encode_phases_4_5(encoder, stream.champion_inventory, stream.cursor_item); !r) return r;
    if (auto r = encode_timer_actuator_links(encoder, stream.timer_actuator_links, full.gameplay.timers); !r)
        return r;
    // Only this step adds its own field name; the other steps' refusals pass through as they are.
    if (auto r = encode_tile_chains(encoder, walker, stream.tile_chains, tiles); !r)
        return vek::unexpected(std::move(r).error().within("tile_chains"));
    if (auto r = encode_cloud_postfix(encoder, stream.cloud_postfix); !r) return r;
    return bits.splice_remaining_from(stored_stream, stream.phase7_end_bit);
}

} // namespace vek_saves
