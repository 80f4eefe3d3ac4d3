// The record-stream branch of the re-encode: an edited record stream written
// behind the re-encoded gameplay head, with a coder of the save's byte order
// and table, the tiles walked in the save's own sections.
#pragma once

#include <cstdint>
#include <span>

#include "dungeon/dungeon.h"
#include "saves/suppression.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves {

struct SaveFileFull;

// Writes full.record_stream behind the head already in `bits` (inventory
// slots, cursor item, timer-actuator links, tile chains, cloud postfix), then
// the stored stream from record_stream.phase7_end_bit. The coder state is
// built from the save's byte order, `beta` and, with an archive, its two
// object-class masks. A refusal names its field from the record stream on.
SuppressionResult<void> write_record_stream(SuppressionEncoder& bits, const SaveFileFull& full,
                                            const vek_dungeon::DungeonMapInfo& map_info,
                                            const vek_graphics::Archive* archive, bool beta,
                                            std::span<const std::uint8_t> stored_stream);

} // namespace vek_saves
