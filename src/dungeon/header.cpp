/*
 * Reads and writes the 44-byte header through the shared record codec, and derives totals and
 * plausibility from its counts.
 */
#include "dungeon/header.h"

#include "dungeon/record_io.h"

namespace vek_dungeon {

// Breaks the build if the field list stops encoding to exactly 44 bytes.
static_assert(vek_binio::encoded_size<FileHeader>() == FileHeader::size);

Result<FileHeader> FileHeader::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
    return parse_record_or_error<FileHeader>(bytes, order);
}

std::uint32_t FileHeader::total_records() const {
    std::uint32_t total = 0; // 16 counts of at most 65535 cannot overflow 32 bits
    for (const std::uint16_t count : n_records)
        total += count;
    return total;
}

bool FileHeader::is_plausible() const {
    return n_maps >= 1 && n_maps <= max_maps && total_records() <= max_records;
}

std::uint64_t FileHeader::claimed_file_size() const {
    // The text and object-list sizes count words, so they are doubled. For example, 1000, 200 and
    // 300 give 44+1000+1000=2044.
    return size + std::uint64_t{map_data_size} + 2 * (std::uint64_t{text_data_size} + obj_list_size);
}

std::vector<std::uint8_t> FileHeader::to_bytes(ByteOrder order) const {
    return record_to_bytes(*this, order);
}

} // namespace vek_dungeon
