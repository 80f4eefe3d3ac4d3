/*
 * Reads the 63-byte song list big-endian, and writes the entries back as they are.
 */
#include "music/songlist.h"

#include "music/record_parse.h"

namespace vek_music {

Result<Songlist> Songlist::parse(std::span<const std::uint8_t> bytes) {
    return parse_big_endian<Songlist>(bytes);
}

std::vector<std::uint8_t> Songlist::to_bytes() const { return {entries.begin(), entries.end()}; }

} // namespace vek_music
