/*
 * Reads and writes the 20-byte SONG record big-endian through its field list, and the
 * static_assert keeps that list and the size in step.
 */
#include "music/song.h"

#include "music/record_parse.h"
#include "support/binio/to_bytes.h"

namespace vek_music {

static_assert(vek_binio::encoded_size<Song>() == Song::size);

Result<Song> Song::parse(std::span<const std::uint8_t> bytes) { return parse_big_endian<Song>(bytes); }

std::vector<std::uint8_t> Song::to_bytes() const { return vek_binio::to_bytes(*this); }

} // namespace vek_music
