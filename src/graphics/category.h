// The 28 entry categories of the graphics archive, named by the first class
// byte of a directory entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/result.h"

namespace vek_graphics::category {

enum class Category : std::uint8_t {
    TechData,
    InterfaceGeneral,
    SpellDef,
    Messages,
    Musics,
    Title,
    Credits,
    InterfaceCharsheet,
    GraphicsSet,
    WallGfx,
    FloorGfx,
    DoorGfx,
    DoorButtons,
    SpellMissiles,
    Doors,
    Creatures,
    Weapons,
    Clothes,
    Scrolls,
    Potions,
    Containers,
    Misc,
    Champions,
    Environment,
    Teleporters,
    CreatureAi,
    DialogBoxes,
    JapaneseFont,
};

inline constexpr std::size_t category_count = 28;

// The category's display name, as "wall-gfx".
std::string_view to_string(Category category);

// Parsing a text that names no category fails without detail.
struct UnknownCategoryName {};

// The category whose name equals `name` exactly (case-sensitive, no trimming).
vek::Result<Category, UnknownCategoryName> parse_category(std::string_view name);

// The category of a directory entry's first class byte: 0 to 26 map to
// themselves, 28 to japanese-font; 27 and 29 and above have none.
std::optional<Category> category_of_cls1(std::uint8_t cls1);

} // namespace vek_graphics::category
