/*
 * Reads and writes the format-2 routing table. Each record is checked for its FF FF marker, then
 * its level and music id are read as big-endian fields through a private field struct. Reading the
 * table repeats the record read 44 times. On any failure the reader is rewound to where the table
 * began and the error is returned with context.
 */
#include "music/format2_routing.h"

#include <string_view>

#include "support/binio/endian.h"

namespace vek_music {

namespace {

// The fields behind the marker; the record's name is Format2Record's, so
// that a field that does not fit is reported as one of that record.
struct Format2Fields {
    std::uint8_t level = 0;
    std::uint8_t music_id = 0;

    // This name is shared with Format2Record, so a field error reads as an error of that record.
    static constexpr std::string_view record_name = "Format2Record";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("level", self.level);
        visit("music_id", self.music_id);
    }
};

} // namespace

vek_binio::ReadResult<Format2Record> Format2Record::read(vek_binio::Reader& reader) {
    const std::size_t start = reader.position();
    // A marker failure is returned without added context.
    if (auto ok = reader.magic(marker); !ok) return vek::unexpected(std::move(ok).error());
    auto got = vek_binio::read_record<Format2Fields>(reader, vek_binio::Endian::Big);
    if (!got) {
        // By now the marker has been consumed, so this seek backs out its two bytes. For example,
        // with only FF FF 05 left, the position returns to the first FF.
        reader.seek(start);
        return vek::unexpected(std::move(got).error());
    }
    return Format2Record{got->level, got->music_id};
}

void Format2Record::write(vek_binio::Writer& writer) const {
    writer.bytes(marker);
    vek_binio::write_record(writer, Format2Fields{level, music_id}, vek_binio::Endian::Big);
}

vek_binio::ReadResult<Format2Routing> Format2Routing::read(vek_binio::Reader& reader) {
    const std::size_t start = reader.position();
    Format2Routing table;
    table.records.reserve(record_count);
    for (std::size_t i = 0; i < record_count; ++i) {
        auto record = Format2Record::read(reader);
        if (!record) {
            // If, say, the tenth record fails, this seek also undoes the 36 bytes of the nine
            // records that were read.
            reader.seek(start);
            auto error = std::move(record).error();
            error.add_context("records", "Format2Routing");
            return vek::unexpected(std::move(error));
        }
        table.records.push_back(*record);
    }
    return table;
}

void Format2Routing::write(vek_binio::Writer& writer) const {
    for (const auto& record : records)
        record.write(writer);
}

Result<Format2Routing> Format2Routing::parse(std::span<const std::uint8_t> bytes) {
    vek_binio::Reader reader(bytes);
    auto table = read(reader);
    // The read error is wrapped as a RecordParse error, whose message is the inner error's message
    // unchanged.
    if (!table) return vek::unexpected(Error::record_parse(std::move(table).error()));
    return std::move(*table);
}

std::vector<std::uint8_t> Format2Routing::to_bytes() const {
    std::vector<std::uint8_t> out;
    // Each record takes 4 bytes: 2 marker bytes plus level and music id. A full table of 44
    // records is 176 bytes.
    out.reserve(records.size() * 4);
    vek_binio::Writer writer(out);
    write(writer);
    return out;
}

} // namespace vek_music
