// ObjectList: the id of the first object of every tile whose bit 4 is set,
// map by map, column by column, top to bottom.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"

namespace vek_dungeon {

struct ObjectList {
    std::vector<std::uint16_t> entries;

    // One entry per whole 2-byte pair; never fails.
    static Result<ObjectList> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
    std::vector<std::uint8_t> to_bytes(ByteOrder order) const;

    bool operator==(const ObjectList&) const = default;
};

} // namespace vek_dungeon
