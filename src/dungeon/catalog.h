// The game's vocabulary for two coded record fields: the actuator type code
// (low 7 bits of an actuator's data_and_type) with where the type is placed
// and how the rest of its word reads, and the creature type code with its
// name. Both tables are constant and sorted by code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace vek_dungeon {

// The tile side an actuator type row describes.
enum class ActuatorPlacement : std::uint8_t { Floor = 0, Wall = 1, Both = 2 };

struct ActuatorTypeInfo {
    std::string_view name;
    // 0 to 6: how bits 7-15 of data_and_type decode (see decoded_param).
    std::uint8_t param_kind = 0;
    ActuatorPlacement placement = ActuatorPlacement::Floor;
    // 0, 1 or 2; handed out with the row, interpreted by nothing here.
    std::uint8_t extra = 0;

    bool operator==(const ActuatorTypeInfo&) const = default;
};

struct ActuatorTypeRow {
    std::uint8_t code = 0;
    ActuatorTypeInfo info;
};

struct CreatureTypeRow {
    std::uint8_t code = 0;
    std::string_view name;
};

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

namespace catalog_detail {
constexpr ActuatorTypeRow row(std::uint8_t code, std::string_view name, std::uint8_t param_kind,
                              ActuatorPlacement placement, std::uint8_t extra) {
    return {code, {name, param_kind, placement, extra}};
}
constexpr auto Floor = ActuatorPlacement::Floor;
constexpr auto Wall = ActuatorPlacement::Wall;
constexpr auto Both = ActuatorPlacement::Both;
} // namespace catalog_detail

// Ordered by code; codes 3, 8 and 38 have a floor row and a wall row.
inline constexpr std::array<ActuatorTypeRow, 47> ACTUATOR_TYPES = [] {
    using namespace catalog_detail;
    return std::array<ActuatorTypeRow, 47>{{
        row(1, "Activator, trap floor", 6, Floor, 0),
        row(3, "Activator, trap floor", 6, Floor, 0),
        row(3, "Activator, item watcher", 0, Wall, 0),
        row(4, "Activator, trap floor", 0, Floor, 0),
        row(7, "Activator, trap floor", 0, Floor, 0),
        row(8, "Activator, trap floor", 0, Floor, 0),
        row(8, "Trap shooter", 1, Wall, 1),
        row(10, "Trap shooter 2", 1, Wall, 1),
        row(11, "Creature killer", 3, Floor, 0),
        row(14, "Item shooter", 0, Wall, 1),
        row(18, "The END", 6, Wall, 2),
        row(21, "Activator, charged item watcher", 0, Wall, 0),
        row(22, "Activator, cross map", 2, Wall, 0),
        row(23, "Activator, 2 state wall switch", 6, Wall, 0),
        row(24, "Activator, push button wall switch", 6, Wall, 0),
        row(26, "Activator, key hole", 6, Wall, 0),
        row(29, "Activator, counter", 3, Wall, 0),
        row(30, "Activator, tick generator", 3, Wall, 0),
        row(32, "Activator, relay 1", 6, Both, 0),
        row(33, "Activator, arrival & departure", 6, Wall, 0),
        row(34, "Activator, consumer (flying item)", 0, Wall, 0),
        row(35, "Item teleporter (flying item)", 0, Wall, 0),
        row(38, "Activator, missile explosion", 1, Floor, 0),
        row(38, "Switch sign for creature", 4, Wall, 0),
        row(39, "Cross scene", 6, Floor, 2),
        row(42, "Activator, alcove item trap", 0, Wall, 0),
        row(44, "Infinite ornate animator", 6, Both, 0),
        row(45, "Activator, finite activator relay", 3, Wall, 0),
        row(46, "Creature generator", 4, Wall, 0),
        row(48, "Shop exhibition", 6, Floor, 0),
        row(49, "Activator, work timer", 3, Wall, 0),
        row(50, "Activator, ornate animator", 6, Both, 0),
        row(58, "Creature animator", 6, Floor, 2),
        row(59, "Item teleporter (placed item)", 0, Both, 0),
        row(60, "Item generator", 0, Wall, 0),
        row(61, "Activator, relay 2", 3, Both, 0),
        row(63, "Shop panel", 4, Wall, 0),
        row(64, "Item recycler", 4, Floor, 0),
        row(65, "Ornate step animator", 6, Wall, 0),
        row(66, "Change creature facing direction", 6, Floor, 0),
        row(67, "Activator, inverse flag", 3, Wall, 0),
        row(68, "Activator, test flag", 3, Wall, 0),
        row(69, "Activator, relay 3", 3, Both, 0),
        row(70, "Activator, push button wall switch", 6, Wall, 0),
        row(71, "Item capture", 0, Wall, 0),
        row(73, "Item capture from creature", 0, Floor, 0),
        row(126, "Activator, resuscitation", 5, Wall, 0),
    }};
}();

// Sorted by code, no code twice (the lookup is a binary search).
inline constexpr std::array<CreatureTypeRow, 76> CREATURE_TYPE_NAMES = {{
    {0, "THORN DEMON"},
    {1, "CAVERN TABLE"},
    {2, "VORTEX"},
    {4, "BUSH"},
    {5, "PILLAR"},
    {6, "STALAGMITE"},
    {7, "BOULDER"},
    {8, "FACE PILLAR"},
    {9, "GLOP"},
    {12, "ROCKY"},
    {13, "GIGGLER"},
    {14, "THICKET THEIF"},
    {15, "TIGER STRIPED WORM"},
    {16, "SPECTRE"},
    {17, "POWER CRYSTAL"},
    {18, "TREE GORGON"},
    {19, "FOUNTAIN"},
    {20, "TREE"},
    {22, "SKULL BRAZIER"},
    {23, "DRAGOTH"},
    {24, "CAVE IN"},
    {25, "WOOD TABLE"},
    {26, "MAGIK CAULDRON"},
    {27, "EVIL ATTACK MINION"},
    {28, "TOWER BAT"},
    {29, "ARCHER-GUARD"},
    {31, "VEXIRK KING"},
    {32, "DARK VEXIRK"},
    {33, "PIT GHOST"},
    {34, "MERCHANT"},
    {35, "CAVERN BAT"},
    {36, "SPIKED CAPSTAN"},
    {37, "EVIL FOUNTAIN"},
    {38, "MUMMY"},
    {39, "PIPE SHAFT"},
    {41, "LIGHTNING ROD"},
    {42, "SARDES MINION"},
    {43, "EVIL SCOUT MINION"},
    {44, "MERCHANT GUARD"},
    {45, "BARREL"},
    {46, "MAGIK REFLECTOR"},
    {47, "BOILER"},
    {48, "SCOUT MINION"},
    {49, "ATTACK MINION"},
    {50, "CARRY MINION"},
    {51, "FETCH MINION"},
    {52, "GUARD MINION"},
    {53, "U-HAUL MINION"},
    {55, "FLAME ORB"},
    {56, "DIGGER WORM"},
    {57, "TOMBSTONE"},
    {58, "MERCHANT TOMB"},
    {59, "TRADING TABLE (SELLS)"},
    {60, "TRADING TABLE (BUYS)"},
    {61, "OBELISK"},
    {62, "OBELISK"},
    {63, "OBELISK"},
    {65, "SKELETON"},
    {66, "AXEMAN"},
    {67, "BAD MERCHANT"},
    {68, "MAGIC MERCHANT"},
    {69, "EVIL GUARD MINION"},
    {70, "VOID DOOR"},
    {71, "STEAM ENGINE"},
    {72, "AXEMAN THIEF"},
    {73, "GHOST"},
    {74, "WOLF"},
    {76, "DRAGOTH ATTACK MINION"},
    {77, "CAVERN TABLE"},
    {78, "DOOR GHOST"},
    {81, "SPIKED WALL"},
    {82, "DRU TAN"},
    {83, "CAVERN TABLE"},
    {84, "CHEST"},
    {85, "PEDISTAL"},
    {87, "EVIL ATTACK MINION"},
}};

// The first row with this code whose placement admits the side (a wall
// actuator matches Wall and Both rows, a floor actuator Floor and Both rows),
// or nullptr. All 8 bits of the code are compared.
const ActuatorTypeInfo* actuator_type_info(std::uint8_t code, bool on_wall);

// The name of the creature type code, or nothing.
std::optional<std::string_view> creature_type_name(std::uint8_t code);

} // namespace vek_dungeon
