/*
 * Derives readable values from stored record fields through the catalog. An actuator's type code
 * is the low 7 bits of data_and_type, which picks a catalog row for the given side. The row's
 * param_kind then says how the upper 9 bits split. The member functions at the end forward to the
 * free functions, so both spellings give the same result.
 */
#include "dungeon/catalog_views.h"

namespace vek_dungeon {

namespace {

constexpr std::uint8_t type_code(const Actuator& actuator) {
    return static_cast<std::uint8_t>(actuator.data_and_type & 0x7F);
}

} // namespace

const ActuatorTypeInfo* type_info(const Actuator& actuator, bool on_wall) {
    return actuator_type_info(type_code(actuator), on_wall);
}

std::optional<ActuatorParam> decoded_param(const Actuator& actuator, bool on_wall) {
    const ActuatorTypeInfo* info = type_info(actuator, on_wall);
    if (info == nullptr) return std::nullopt;
    // v holds bits 7-15, so it is 0 to 511; low6 and low7 are its lowest 6 and 7 bits.
    const auto v = static_cast<std::uint16_t>(actuator.data_and_type >> 7);
    const auto low6 = static_cast<std::uint8_t>(v % 64);
    const auto low7 = static_cast<std::uint8_t>(v % 128);
    switch (info->param_kind) {
    case 0:
        // 511 means all nine bits are set. Otherwise, v = 421 gives group 421 / 128 = 3 and index
        // 421 % 128 = 37.
        if (v == 511) return actuator_param::AnyItem{};
        return actuator_param::Item{static_cast<std::uint8_t>(v / 128), low7};
    case 1:
        return actuator_param::Kind1{low6};
    case 2:
        return actuator_param::Kind2{low6};
    case 3:
        return actuator_param::Kind3{v};
    case 4:
        return actuator_param::Kind4{low7};
    case 5:
        return actuator_param::Kind5{low7};
    // Kind 6, and any other value, carries no parameter.
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> type_name(const Creature& creature) {
    return creature_type_name(creature.creature_type);
}

std::uint8_t scope(const Teleporter& teleporter) {
    // Masked to two bits after the shift, so the result is always 0 to 3.
    return static_cast<std::uint8_t>((teleporter.attributes >> 13) & 3);
}

const ActuatorTypeInfo* Actuator::type_info(bool on_wall) const {
    return vek_dungeon::type_info(*this, on_wall);
}
std::optional<ActuatorParam> Actuator::decoded_param(bool on_wall) const {
    return vek_dungeon::decoded_param(*this, on_wall);
}
std::optional<std::string_view> Creature::type_name() const { return vek_dungeon::type_name(*this); }
std::uint8_t Teleporter::scope() const { return vek_dungeon::scope(*this); }

} // namespace vek_dungeon
