// Writing a save from decoded fields: the raw sections of the parsed save as
// they are, and a new bit stream whose head is the gameplay sections encoded
// again, followed either by the encoded record stream or by the stored bits
// from where the new head ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// How much of the stored record stream a decoded save holds.
enum class RecordStreamState : std::uint8_t {
    // Never decoded: a save built for the gameplay road or by hand.
    NotDecoded,
    Whole,
    // A step the full decode lets fail did: its list is empty and the steps
    // after it read from where it stopped. Such a stream is not written back.
    Partial,
};

// The step of the full decode that failed, and its error.
struct RecordStreamGap {
    std::string step;
    SuppressionError error;
};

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
    RecordStreamState record_stream_state = RecordStreamState::NotDecoded;
    // Set with RecordStreamState::Partial.
    std::optional<RecordStreamGap> record_stream_gap;

    // The record stream's refusal to be written back when only part of it
    // was decoded; nothing otherwise.
    std::optional<SuppressionError> partial_stream_error() const;

    // The save with the gameplay head encoded again. With map information, a
    // non-empty tile_chains and one inventory per announced champion, the
    // record stream is written behind the head and the stored bits are
    // copied from phase7_end_bit; otherwise the stored bits are copied from
    // where the new head ends. `archive` may be null. With map information, a
    // partly decoded record stream is refused rather than written with holes,
    // and a decoded one whose inventories no longer match the party rather
    // than passed over.
    SuppressionResult<std::vector<std::uint8_t>>
    to_bytes_from_fields(const std::optional<vek_dungeon::DungeonMapInfo>& map_info,
                         const vek_graphics::Archive* archive) const;

    // The stored file of `save`, unchanged: gameplay and record_stream are not used.
    std::vector<std::uint8_t> to_bytes() const;
};

} // namespace vek_saves
