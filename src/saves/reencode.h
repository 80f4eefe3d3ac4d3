// Writing a save from decoded fields: the raw sections of the parsed save as
// they are, and a new bit stream whose head is the gameplay sections encoded
// again, followed either by the encoded record stream or by the stored bits
// from where the new head ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dungeon/dungeon.h"
#include "dungeon/header.h"
#include "saves/gameplay.h"
#include "saves/records/record_stream.h"
#include "saves/save_header.h"
#include "saves/sksave.h"
#include "saves/suppression.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves {

// A decoded save: made by the full decode, edited in memory, written by
// to_bytes_from_fields.
struct SaveFileFull {
    GameplaySections gameplay;
    RecordStream record_stream;
    // An owned copy of the parsed save the decode started from.
    SaveFile save;
    // Copies of save's dungeon header and save header; the re-encode takes
    // its beta test from `header`.
    vek_dungeon::FileHeader dungeon_header;
    SaveHeader header;

    // The save with the gameplay head encoded again. With map information, a
    // non-empty tile_chains and one inventory per announced champion, the
    // record stream is written behind the head and the stored bits are
    // copied from phase7_end_bit; otherwise the stored bits are copied from
    // where the new head ends. `archive` may be null.
    SuppressionResult<std::vector<std::uint8_t>>
    to_bytes_from_fields(const std::optional<vek_dungeon::DungeonMapInfo>& map_info,
                         const vek_graphics::Archive* archive) const;

    // The stored file of `save`, unchanged: gameplay and record_stream are not used.
    std::vector<std::uint8_t> to_bytes() const;
};

} // namespace vek_saves
