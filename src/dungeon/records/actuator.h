// An actuator: a trigger with its type in the low 7 bits of `data_and_type`, how it behaves, and
// the tile it acts on.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dungeon/catalog.h"

namespace vek_dungeon {

struct Actuator {
    static constexpr std::size_t size = 8;

    std::uint16_t next_oid = 0;
    std::uint16_t data_and_type = 0;
    std::uint16_t behaviour = 0;
    std::uint16_t target = 0;

    static constexpr std::string_view record_name = "Actuator";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("data_and_type", self.data_and_type);
        visit("behaviour", self.behaviour);
        visit("target", self.target);
    }

    // The catalog's view of the type code (bits 0-6) on a wall or a floor.
    const ActuatorTypeInfo* type_info(bool on_wall) const;
    std::optional<ActuatorParam> decoded_param(bool on_wall) const;

    bool operator==(const Actuator&) const = default;
};

} // namespace vek_dungeon
