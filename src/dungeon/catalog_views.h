// Readable views of records through the catalog: an actuator's type row and
// decoded parameter, a creature's type name, a teleporter's scope. They read
// the stored fields only and change nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dungeon/catalog.h"
#include "dungeon/records/actuator.h"
#include "dungeon/records/creature.h"
#include "dungeon/records/teleporter.h"

namespace vek_dungeon {

// The catalog row of the actuator's type code (bits 0-6) on the given side.
const ActuatorTypeInfo* type_info(const Actuator& actuator, bool on_wall);
// The parameter by the row's kind; nothing without a row or for kind 6.
std::optional<ActuatorParam> decoded_param(const Actuator& actuator, bool on_wall);
// The name of the creature's type code.
std::optional<std::string_view> type_name(const Creature& creature);
// Bits 13-14 of the teleporter's attributes, 0 to 3.
std::uint8_t scope(const Teleporter& teleporter);

} // namespace vek_dungeon
