// Readable views of records through the catalog: an actuator's type row and
// decoded parameter, a creature's type name, a teleporter's scope. They read
// the stored fields only and change nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "dungeon/catalog.h"
#include "dungeon/records/actuator.h"
#include "dungeon/records/creature.h"
#include "dungeon/records/teleporter.h"

namespace vek_dungeon {

// The decoded bits 7-15 of an actuator's data_and_type, by its row's param kind.
namespace actuator_param {
// Kind 0, bits 7-15 not all set: group bits 14-15, index bits 7-13.
struct Item {
    std::uint8_t group = 0;
    std::uint8_t index = 0;
    bool operator==(const Item&) const = default;
};
// Kind 0 with bits 7-15 all set.
struct AnyItem {
    bool operator==(const AnyItem&) const = default;
};
// Kinds 1 and 2: bits 7-12.
struct Kind1 {
    std::uint8_t value = 0;
    bool operator==(const Kind1&) const = default;
};
struct Kind2 {
    std::uint8_t value = 0;
    bool operator==(const Kind2&) const = default;
};
// Kind 3: bits 7-15.
struct Kind3 {
    std::uint16_t value = 0;
    bool operator==(const Kind3&) const = default;
};
// Kinds 4 and 5: bits 7-13.
struct Kind4 {
    std::uint8_t value = 0;
    bool operator==(const Kind4&) const = default;
};
struct Kind5 {
    std::uint8_t value = 0;
    bool operator==(const Kind5&) const = default;
};
} // namespace actuator_param

using ActuatorParam =
    std::variant<actuator_param::Item, actuator_param::AnyItem, actuator_param::Kind1, actuator_param::Kind2,
                 actuator_param::Kind3, actuator_param::Kind4, actuator_param::Kind5>;

// The catalog row of the actuator's type code (bits 0-6) on the given side.
const ActuatorTypeInfo* type_info(const Actuator& actuator, bool on_wall);
// The parameter by the row's kind; nothing without a row or for kind 6.
std::optional<ActuatorParam> decoded_param(const Actuator& actuator, bool on_wall);
// The name of the creature's type code.
std::optional<std::string_view> type_name(const Creature& creature);
// Bits 13-14 of the teleporter's attributes, 0 to 3.
std::uint8_t scope(const Teleporter& teleporter);

} // namespace vek_dungeon
