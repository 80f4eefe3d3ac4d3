// DungeonObject: one object of the 13 dungeon record types as a tagged union,
// the variants in the order of their record types 0 to 10, 14 and 15.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "dungeon/records/object_tables.h"
#include "support/binio/reader.h"

namespace vek_saves {

using DungeonObject =
    std::variant<vek_dungeon::Door, vek_dungeon::Teleporter, vek_dungeon::Text, vek_dungeon::Actuator,
                 vek_dungeon::Creature, vek_dungeon::Weapon, vek_dungeon::Clothes, vek_dungeon::Scroll,
                 vek_dungeon::Potion, vek_dungeon::Chest, vek_dungeon::Misc, vek_dungeon::Missile,
                 vek_dungeon::Cloud>;

// The record type of the object's variant: Door 0 ... Misc 10, Missile 14, Cloud 15.
std::uint8_t rec_type_of(const DungeonObject& object);

// The object's record in the given byte order, its record size long.
std::vector<std::uint8_t> object_bytes(const DungeonObject& object, bool big_endian);

// The record of type `rec_type` read from the start of `bytes`, or the record
// reader's error naming the field that did not fit; nothing for types 11 to
// 13 and above 15, which have no record.
std::optional<vek_binio::ReadResult<DungeonObject>>
read_object(std::uint8_t rec_type, std::span<const std::uint8_t> bytes, bool big_endian);

// The record of type `rec_type` read from the start of `bytes`; nothing for
// types 11 to 13 and above 15 and when the bytes are too few.
std::optional<DungeonObject> object_from_bytes(std::uint8_t rec_type, std::span<const std::uint8_t> bytes,
                                               bool big_endian);

} // namespace vek_saves
