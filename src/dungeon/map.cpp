/*
 * Parses and encodes the map descriptor through the shared record helpers. The static_assert fails
 * the build if its fields stop totalling 16 bytes.
 */
#include "dungeon/map.h"

#include "dungeon/record_io.h"

namespace vek_dungeon {

static_assert(vek_binio::encoded_size<Map>() == Map::size);

Result<Map> Map::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
    return parse_record_or_error<Map>(bytes, order);
}

std::vector<std::uint8_t> Map::to_bytes(ByteOrder order) const { return record_to_bytes(*this, order); }

} // namespace vek_dungeon
