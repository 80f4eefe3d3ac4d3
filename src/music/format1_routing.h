// The format-1 music routing table: ten 4-byte records that pair a level
// position with a music id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "music/error.h"
#include "support/binio/endian.h"
#include "support/binio/reader.h"
#include "support/binio/writer.h"

namespace vek_music {

struct Format1Record {
    std::uint8_t level_x = 0;
    std::uint8_t level_y = 0;
    std::uint8_t level = 0;
    std::uint8_t music_id = 0;

    static constexpr std::string_view record_name = "Format1Record";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("level_x", self.level_x);
        visit("level_y", self.level_y);
        visit("level", self.level);
        visit("music_id", self.music_id);
    }

    bool operator==(const Format1Record&) const = default;
};

struct Format1Routing {
    std::vector<Format1Record> records;

    // The number of records a table holds on file.
    static constexpr std::size_t record_count = 10;

    // Reads the ten records at the reader's position; on failure the
    // position stays where the table started.
    static vek_binio::ReadResult<Format1Routing> read(vek_binio::Reader& reader);
    // Writes every record of the list.
    void write(vek_binio::Writer& writer) const;

    // Reads the table from offset 0; bytes after its 40 are not read.
    static Result<Format1Routing> parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> to_bytes() const;
    // The distinct music ids of the records, ascending.
    std::vector<std::uint8_t> referenced_tracks() const;

    bool operator==(const Format1Routing&) const = default;
};

} // namespace vek_music
