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

#include "dungeon/header.h"
#include "dungeon/records/object_tables.h"
#include "saves/error.h"
#include "saves/records/raw_record_arrays.h"
#include "saves/save_header.h"
#include "saves/suppression.h"

namespace vek_saves {

struct GameplaySections;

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

    bool operator==(const SaveFile&) const = default;
};

} // namespace vek_saves
