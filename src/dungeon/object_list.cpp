/*
 * Converts the object list to and from 16-bit words in the given byte order.
 */
#include "dungeon/object_list.h"

namespace vek_dungeon {

Result<ObjectList> ObjectList::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
    return ObjectList{decode_u16_words(bytes, order)};
}

std::vector<std::uint8_t> ObjectList::to_bytes(ByteOrder order) const {
    return encode_u16_words(entries, order);
}

} // namespace vek_dungeon
