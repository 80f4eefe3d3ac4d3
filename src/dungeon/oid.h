// Oid: the 16-bit object id that names one object record and links records
// into chains: record index in bits 0-9, category in bits 10-13, the quadrant
// of its tile in bits 14-15. The values from 0xFFFE up name no record.
#pragma once

#include <cstdint>

namespace vek_dungeon {

// The object category of an id; 11 to 13 hold no records.
enum class Category : std::uint8_t {
    Door = 0,
    Teleporter = 1,
    Text = 2,
    Actuator = 3,
    Creature = 4,
    Weapon = 5,
    Clothes = 6,
    Scroll = 7,
    Potion = 8,
    Chest = 9,
    Misc = 10,
    Unused11 = 11,
    Unused12 = 12,
    Unused13 = 13,
    Missile = 14,
    Cloud = 15,
};

// The low 4 bits of any value.
constexpr Category category_from_bits(std::uint8_t value) { return static_cast<Category>(value & 0xF); }

struct Oid {
    // Ends a chain.
    static constexpr std::uint16_t END = 0xFFFE;
    // Marks no object at all.
    static constexpr std::uint16_t FREE = 0xFFFF;

    std::uint16_t value = FREE;

    constexpr Category category() const { return category_from_bits(static_cast<std::uint8_t>(value >> 10)); }
    constexpr std::uint16_t index() const { return static_cast<std::uint16_t>(value & 0x3FF); }
    constexpr std::uint8_t cell() const { return static_cast<std::uint8_t>(value >> 14); }
    // False for END and FREE, whose category and index mean nothing.
    constexpr bool names_record() const { return value < END; }

    bool operator==(const Oid&) const = default;
};

} // namespace vek_dungeon
