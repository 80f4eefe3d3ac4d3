/*
 * Reads and writes the format-1 routing table as big-endian records through the binary record
 * helpers, and lists the music ids the records name.
 */
#include "music/format1_routing.h"

#include <algorithm>

#include "support/binio/to_bytes.h"

namespace vek_music {

vek_binio::ReadResult<Format1Routing> Format1Routing::read(vek_binio::Reader& reader) {
    auto records = vek_binio::read_array<Format1Record>(reader, record_count, vek_binio::Endian::Big);
    if (!records) {
        auto error = std::move(records).error();
        // The failure is labelled as the "records" field of Format1Routing before it is passed on.
        error.add_context("records", "Format1Routing");
        return vek::unexpected(std::move(error));
    }
    return Format1Routing{std::move(*records)};
}

void Format1Routing::write(vek_binio::Writer& writer) const {
    // Every record in the list is written, whatever its length, so a list other than ten records
    // produces a table read() would not accept.
    for (const auto& record : records)
        vek_binio::write_record(writer, record, vek_binio::Endian::Big);
}

Result<Format1Routing> Format1Routing::parse(std::span<const std::uint8_t> bytes) {
    vek_binio::Reader reader(bytes);
    auto table = read(reader);
    // The read error is wrapped as a RecordParse error, whose message is the inner error's message
    // unchanged.
    if (!table) return vek::unexpected(Error::record_parse(std::move(table).error()));
    return std::move(*table);
}

std::vector<std::uint8_t> Format1Routing::to_bytes() const { return vek_binio::to_bytes(records); }

std::vector<std::uint8_t> Format1Routing::referenced_tracks() const {
    std::vector<std::uint8_t> ids;
    ids.reserve(records.size());
    for (const auto& record : records)
        ids.push_back(record.music_id);
    // Sorting puts equal ids next to each other so that unique can drop the repeats. For example,
    // ids 3, 1, 3 become 1, 3.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace vek_music
