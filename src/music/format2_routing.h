// The format-2 music routing table: 44 4-byte records, each the marker
// FF FF, a level and a music id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "music/error.h"
#include "support/binio/reader.h"
#include "support/binio/writer.h"

namespace vek_music {

struct Format2Record {
    std::uint8_t level = 0;
    std::uint8_t music_id = 0;

    // Every record opens with these bytes; they are compared on reading and
    // written on writing, not kept.
    static constexpr std::array<std::uint8_t, 2> marker = {0xFF, 0xFF};

    // Reads the marker and the fields at the reader's position; on failure
    // the position stays where the record started. A marker cut short is the
    // end-of-input error, other marker bytes the bad-magic error.
    static vek_binio::ReadResult<Format2Record> read(vek_binio::Reader& reader);
    void write(vek_binio::Writer& writer) const;

    bool operator==(const Format2Record&) const = default;
};

struct Format2Routing {
    std::vector<Format2Record> records;

    // The number of records a table holds on file.
    static constexpr std::size_t record_count = 44;

    // Reads the 44 records at the reader's position; on failure the
    // position stays where the table started.
    static vek_binio::ReadResult<Format2Routing> read(vek_binio::Reader& reader);
    // Writes every record of the list.
    void write(vek_binio::Writer& writer) const;

    // Reads the table from offset 0; bytes after its 176 are not read.
    static Result<Format2Routing> parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> to_bytes() const;

    bool operator==(const Format2Routing&) const = default;
};

} // namespace vek_music
