/*
 * Looks things up in the constant catalog tables. Actuator rows are found by a linear scan that
 * also filters on placement, and creature names by a binary search whose ordering rule is proved
 * at compile time.
 */
#include "dungeon/catalog.h"

#include <algorithm>

namespace vek_dungeon {

namespace {

constexpr bool admits(ActuatorPlacement placement, bool on_wall) {
    // Both rows answer for either side, so these codes match wall and floor actuators alike.
    if (placement == ActuatorPlacement::Both) return true;
    return on_wall ? placement == ActuatorPlacement::Wall : placement == ActuatorPlacement::Floor;
}

constexpr bool creature_codes_sorted() {
    for (std::size_t i = 1; i < CREATURE_TYPE_NAMES.size(); ++i) {
        if (CREATURE_TYPE_NAMES[i - 1].code >= CREATURE_TYPE_NAMES[i].code) return false;
    }
    return true;
}
// A table edit that breaks the ascending order fails the build instead of making lookups quietly
// miss names.
static_assert(creature_codes_sorted(),
              "the creature lookup is a binary search over strictly ascending codes");

} // namespace

const ActuatorTypeInfo* actuator_type_info(std::uint8_t code, bool on_wall) {
    for (const auto& row : ACTUATOR_TYPES) {
        // The first match wins, so for codes 3, 8 and 38 the side chooses between the floor row
        // and the wall row.
        if (row.code == code && admits(row.info.placement, on_wall)) return &row.info;
    }
    return nullptr;
}

std::optional<std::string_view> creature_type_name(std::uint8_t code) {
    const auto it = std::lower_bound(CREATURE_TYPE_NAMES.begin(), CREATURE_TYPE_NAMES.end(), code,
                                     [](const CreatureTypeRow& row, std::uint8_t c) { return row.code < c; });
    if (it == CREATURE_TYPE_NAMES.end() || it->code != code) return std::nullopt;
    return it->name;
}

} // namespace vek_dungeon
