// ObjectTables: a dungeon's object records as 13 lists, one per category that
// has records, with the reader and writer of the whole record section (the
// records of category 0 first, then 1, and so on; 11 to 13 have none).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/oid.h"
#include "dungeon/records/actuator.h"
#include "dungeon/records/chest.h"
#include "dungeon/records/clothes.h"
#include "dungeon/records/cloud.h"
#include "dungeon/records/creature.h"
#include "dungeon/records/door.h"
#include "dungeon/records/misc.h"
#include "dungeon/records/missile.h"
#include "dungeon/records/potion.h"
#include "dungeon/records/scroll.h"
#include "dungeon/records/teleporter.h"
#include "dungeon/records/text.h"
#include "dungeon/records/weapon.h"
#include "support/binio/reader.h"
#include "support/internal_failure.h"

namespace vek_dungeon {

// Record size in bytes of each category 0 to 15.
inline constexpr std::array<std::uint32_t, 16> RECORD_SIZES = {4, 6, 4, 8, 16, 4, 4, 4,
                                                               4, 8, 4, 0, 0,  0, 8, 4};

// The header's record count of each category.
using RecordCounts = std::array<std::uint16_t, 16>;

// Reads `count` records of one type from `bytes` at `position`. On success
// `position` moves past them; on failure it stays and the error names the
// field that did not fit.
template <vek_binio::Record T>
vek_binio::ReadResult<std::vector<T>> parse_vec(std::span<const std::uint8_t> bytes, std::size_t& position,
                                                std::uint16_t count, ByteOrder order) {
    vek::ensure(position <= bytes.size(), "parse_vec position beyond the input");
    vek_binio::Reader reader(bytes, position);
    auto records = vek_binio::read_array<T>(reader, count, to_endian(order));
    if (records) position = reader.position();
    return records;
}

struct ObjectTables {
    std::vector<Door> doors;
    std::vector<Teleporter> teleporters;
    std::vector<Text> texts;
    std::vector<Actuator> actuators;
    std::vector<Creature> creatures;
    std::vector<Weapon> weapons;
    std::vector<Clothes> clothes;
    std::vector<Scroll> scrolls;
    std::vector<Potion> potions;
    std::vector<Chest> chests;
    std::vector<Misc> misc;
    std::vector<Missile> missiles;
    std::vector<Cloud> clouds;

    // Visits each list with its name and category, in section order.
    template <class Self, class Visit> static constexpr void lists(Self& self, Visit&& visit) {
        visit("doors", Category::Door, self.doors);
        visit("teleporters", Category::Teleporter, self.teleporters);
        visit("texts", Category::Text, self.texts);
        visit("actuators", Category::Actuator, self.actuators);
        visit("creatures", Category::Creature, self.creatures);
        visit("weapons", Category::Weapon, self.weapons);
        visit("clothes", Category::Clothes, self.clothes);
        visit("scrolls", Category::Scroll, self.scrolls);
        visit("potions", Category::Potion, self.potions);
        visit("chests", Category::Chest, self.chests);
        visit("misc", Category::Misc, self.misc);
        visit("missiles", Category::Missile, self.missiles);
        visit("clouds", Category::Cloud, self.clouds);
    }

    // The lists by name, for the document forms.
    static constexpr std::string_view record_name = "ObjectTables";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        lists(self, [&](std::string_view name, Category, auto& list) { visit(name, list); });
    }

    // Reads each category's count of records from the start of the section;
    // bytes after the last record are not looked at.
    static vek_binio::ReadResult<ObjectTables> parse(std::span<const std::uint8_t> bytes,
                                                     const RecordCounts& counts, ByteOrder order);
    // Every list whole, whatever the counts say; the counts only size the
    // reservation.
    std::vector<std::uint8_t> to_bytes(const RecordCounts& counts, ByteOrder order) const;
    // Appends every list's records to `out`.
    void append_to(std::vector<std::uint8_t>& out, ByteOrder order) const;
    // Offset of a category's first record within the section, or nothing for
    // categories 11 to 13.
    static std::optional<std::size_t> category_offset(const RecordCounts& counts, Category category);

    // The next_oid of the record that `oid` names, or nothing when it names
    // no record of these lists.
    std::optional<std::uint16_t> next_oid_of(std::uint16_t oid) const;
    // Records of all lists together.
    std::size_t total_records() const;

    bool operator==(const ObjectTables&) const = default;
};

} // namespace vek_dungeon
