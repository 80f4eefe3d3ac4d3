// SaveFile: a save split into its sections. A save holds a copy of the
// dungeon's structures (header, map table, column link words, object list,
// texts, the 16 object record arrays, map tiles) behind its own 42-byte
// header, then a bit-packed stream and one final byte. Every section is kept
// as an owned byte vector; the bit stream is read by the gameplay and record
// stream coders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <optional>
#include <string>
#include <utility>

#include "dungeon/dungeon.h"
#include "dungeon/header.h"
#include "dungeon/records/object_tables.h"
#include "dungeon/text_database.h"
#include "saves/error.h"
#include "saves/records/raw_record_arrays.h"
#include "saves/save_header.h"
#include "saves/savegamebuffer.h"
#include "saves/sgwords.h"
#include "saves/suppression.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves {

struct GameplaySections;
struct SaveFileFull;
struct RecordStream;

// The record size in bytes of an object category 0 to 15.
constexpr std::size_t record_size(std::size_t category) { return vek_dungeon::RECORD_SIZES.at(category); }

struct SaveFile {
    // The save header and the dungeon header before the map table.
    static constexpr std::size_t headers_size = 86;
    // The shortest file: both headers and the final byte.
    static constexpr std::size_t min_size = headers_size + 1;

    SaveHeader header;
    vek_dungeon::FileHeader dungeon_header;
    // n_maps 16-byte map descriptors, raw.
    std::vector<std::uint8_t> map_table;
    // One 16-bit first-object word per map column.
    std::vector<std::uint8_t> obj_link_arrays;
    std::vector<std::uint8_t> obj_list;
    std::vector<std::uint8_t> text_data;
    RawRecordArrays raw_record_arrays;
    std::vector<std::uint8_t> map_data;
    // From the computed offset up to the byte before the last.
    std::vector<std::uint8_t> bitstream;
    std::uint8_t flush_byte = 0;
    bool big_endian = false;

    // Splits the whole input in the given byte order. Every failure is the
    // record reader's error, a section that does not fit with its position.
    static Result<SaveFile> parse(std::span<const std::uint8_t> bytes, bool big_endian);

    // The file again: the header, the dungeon header with its map count,
    // section sizes and record counts (but those of categories 11 to 13)
    // derived from the section lengths, then every section verbatim.
    std::vector<std::uint8_t> to_bytes(bool big_endian) const;
    // The same with `stream` and `flush` in place of the stored bit stream and flush byte.
    std::vector<std::uint8_t> to_bytes_with_stream(bool big_endian, std::span<const std::uint8_t> stream,
                                                   std::uint8_t flush) const;

    // Writes the save with `gameplay` encoded into the head of the stored
    // bit stream and the rest of that stream copied behind it.
    SuppressionResult<std::vector<std::uint8_t>> to_bytes_from_gameplay(GameplaySections gameplay) const;

    // The stored bit stream with the flush byte behind it.
    std::vector<std::uint8_t> stored_stream() const;

    // ---- the full decode (full_decode.cpp) ----

    // The whole bit stream in one pass: the gameplay sections, then the
    // record stream in the geometry of `map_info` (the dungeon's, with this
    // save's tiles laid over it), with the object-class masks of `archive`
    // when one is given (it may be null). It fails only in the gameplay
    // sections before the timers, or, with an archive, in the tile chains;
    // any other step that fails leaves its list empty, the decode going on
    // from where it stopped, and the result says so (record_stream_state).
    SuppressionResult<SaveFileFull> decode_full(const vek_dungeon::DungeonMapInfo& map_info,
                                                const vek_graphics::Archive* archive) const;
    // The game-state block and the number of stored bytes it took (the beta
    // layout for a beta header).
    SuppressionResult<std::pair<SaveGameBuffer, std::size_t>> decode_savegamebuffer() const;
    // The block through the retail mask and the reader after it, over this
    // save's stored bit stream.
    SuppressionResult<std::pair<SaveGameBuffer, SuppressionDecoder>> decode_suppression_start() const;
    // The gameplay sections (the beta layout, little-endian, for a beta header).
    SuppressionResult<GameplaySections> decode_gameplay_sections() const;
    // The gameplay sections in the retail layout and a copy of the record arrays.
    SuppressionResult<std::pair<GameplaySections, RawRecordArrays>> decode_with_raw_arrays() const;
    // The same, the arrays in an otherwise empty record stream.
    SuppressionResult<std::pair<GameplaySections, RecordStream>> decode_with_record_stream() const;

    // ---- read-only views (views.cpp); records that do not read are skipped ----

    std::vector<vek_dungeon::Door> door_records() const;
    std::vector<vek_dungeon::Text> text_records() const;
    std::vector<vek_dungeon::Actuator> actuator_records() const;
    std::vector<vek_dungeon::Teleporter> teleporter_records() const;
    // (text record index, text) for each text record whose attributes have
    // bits 1 and 2 clear and whose text decodes.
    std::vector<std::pair<std::size_t, std::string>> inscriptions() const;
    Result<vek_dungeon::TextDatabase> text_database() const;
    // The tile byte of (x, y) of a map in this save's map data, placed by `map_info`.
    std::optional<std::uint8_t> tile_at(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                                        std::uint16_t x, std::uint16_t y) const;
    SgWords sg_words() const;
    // A copy of `map_info` whose maps take this save's tiles where the save's
    // map data holds them whole and their tile count is width x height.
    vek_dungeon::DungeonMapInfo save_map_info(const vek_dungeon::DungeonMapInfo& map_info) const;

    bool operator==(const SaveFile&) const = default;
};

// A section of a save read back from a file whose length differs from the
// one written: a size the dungeon header holds in 8 or 16 bits can wrap.
struct SectionMismatch {
    // The section's field in SaveFile: "map_data", or "raw_record_arrays[c]".
    std::string field;
    // Its name in texts: "map_data", or "record array c".
    std::string name;
    std::size_t read = 0;
    std::size_t written = 0;

    // "its <name> reads back as <read> bytes, not the <written> written".
    std::string text() const;
};

// The first section of `read` whose length differs from the one written.
std::optional<SectionMismatch> section_mismatch(const SaveFile& read, const SaveFile& written);

} // namespace vek_saves
