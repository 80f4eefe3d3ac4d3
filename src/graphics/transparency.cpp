/*
 * Works out where and how a sprite is drawn, using the archive's directory entries as one source.
 * The transparent colour index is chosen in a fixed order: sub-index 249 first, then the item
 * categories by whether the image has a colour map, then a looked-up directory entry for the
 * directory categories. Every other category has no transparent colour. The offset comes from the
 * directory, the 8-bit header or the image's own marks, depending on which mark the image carries.
 */
#include "graphics/transparency.h"

#include "graphics/archive.h"

namespace vek_graphics {

namespace {

// The sub-index whose sprites are transparent at colour 10 in every category.
constexpr std::uint8_t always_colour_10 = 249;
constexpr std::uint8_t transparent_index_cls4 = 4;
constexpr std::int8_t raw_mark = -32;
constexpr std::int8_t lz77_mark = 31;

// Item categories are cls1 16 through 21 inclusive. For example, 16 and 21 count, but 15 and 22 do
// not.
bool is_item_category(std::uint8_t cls1) { return cls1 >= 16 && cls1 <= 21; }

// Wall and floor graphics, doors and creatures name their transparent colour
// in the directory.
bool is_directory_category(std::uint8_t cls1) { return cls1 == 9 || cls1 == 10 || cls1 == 14 || cls1 == 15; }

// The byte is reinterpreted as two's complement. For example, 0xFE becomes -2 and 0x05 stays 5.
std::int8_t as_signed(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }

} // namespace

std::optional<std::uint8_t> Archive::sprite_transparent_index(const GraphicFileEntry& entry,
                                                              const Image& image) const {
    // This check comes before the category checks, so sub-index 249 gives 10 even for an item or a
    // category with no transparent colour.
    if (entry.cls4 == always_colour_10) return 10;
    if (is_item_category(entry.cls1)) return image.colour_map ? 12 : 10;
    if (!is_directory_category(entry.cls1)) return std::nullopt;
    const auto found = find(entry.cls1, entry.cls2, ent1::entry_type::inline_word, transparent_index_cls4);
    const auto value = found ? found->inline_value() : std::nullopt;
    // A 4-bit image with a colour map has 16 colours, any other 256.
    const unsigned colours = image.colour_map ? 16 : 256;
    // A directory value that cannot index the palette is dropped rather than truncated. For
    // example, 20 with a colour map gives nullopt.
    if (!value || *value >= colours) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::optional<SpriteOffset> Archive::image_offset(std::uint8_t cls1, std::uint8_t cls2,
                                                  std::uint8_t cls4) const {
    const auto found = find(cls1, cls2, ent1::entry_type::image_offset, cls4);
    const auto value = found ? found->inline_value() : std::nullopt;
    if (!value) return std::nullopt;
    // The x offset is the high byte and the y offset the low byte. For example, 0x05FE gives x 5
    // and y -2.
    return SpriteOffset{as_signed(static_cast<std::uint8_t>(*value >> 8)),
                        as_signed(static_cast<std::uint8_t>(*value))};
}

std::optional<SpriteOffset> Archive::sprite_offset(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                   const Image& image) const {
    // The raw mark is tested first. An image with x_mark -32 and y_mark 31 therefore takes its
    // offset from the directory, not from the header.
    if (image.x_mark == raw_mark) return image_offset(cls1, cls2, cls4);
    if (image.y_mark == lz77_mark) {
        // An LZ77-marked image without an 8-bit header has no offset.
        if (!image.header_8bit) return std::nullopt;
        return SpriteOffset{as_signed((*image.header_8bit)[0]), as_signed((*image.header_8bit)[1])};
    }
    return SpriteOffset{image.x_mark, image.y_mark};
}

} // namespace vek_graphics
