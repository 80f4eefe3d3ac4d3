/*
 * Translates categories to and from their display names, and finds the category named by the first
 * class byte of a directory entry. The names table is indexed by the enum value, so both to_string
 * and parse_category rely on its order matching Category.
 */
#include "graphics/category.h"

#include <array>

namespace vek_graphics::category {

namespace {

// Entry i names Category value i, so adding or reordering a category without changing this table
// gives it the wrong name.
constexpr std::array<std::string_view, category_count> names = {
    "tech-data",    "interface-general",
    "spell-def",    "messages",
    "musics",       "title",
    "credits",      "interface-charsheet",
    "graphics-set", "wall-gfx",
    "floor-gfx",    "door-gfx",
    "door-buttons", "spell-missiles",
    "doors",        "creatures",
    "weapons",      "clothes",
    "scrolls",      "potions",
    "containers",   "misc",
    "champions",    "environment",
    "teleporters",  "creature-ai",
    "dialog-boxes", "japanese-font",
};

// The first class byte that stands for japanese-font; 27 itself names none.
constexpr std::uint8_t japanese_font_cls1 = 28;

} // namespace

std::string_view to_string(Category category) { return names.at(static_cast<std::size_t>(category)); }

vek::Result<Category, UnknownCategoryName> parse_category(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first exact match wins, and since every name is distinct, at most one index can
        // match.
        if (names[i] == name) return static_cast<Category>(i);
    }
    return vek::unexpected(UnknownCategoryName{});
}

std::optional<Category> category_of_cls1(std::uint8_t cls1) {
    // Bytes 0 to 26 are the enum values themselves, so 9 gives WallGfx. The byte 27 fails both
    // tests and yields nothing, as does any byte of 29 or more.
    if (cls1 < static_cast<std::uint8_t>(Category::JapaneseFont)) return static_cast<Category>(cls1);
    if (cls1 == japanese_font_cls1) return Category::JapaneseFont;
    return std::nullopt;
}

} // namespace vek_graphics::category
