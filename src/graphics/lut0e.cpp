/*
 * Parses object colour tables and uses them to remap the palette found for an object sprite.
 * Archive::find_object_lut applies a table only when the gate entry reads 1, the variant's low
 * nibble is non-zero, and the archive holds exactly one table entry; the table is then parsed.
 * find_image_palette_obj looks up the usual palette and swaps in a remapped copy when a table
 * applies and the palette has 16 entries; otherwise it keeps the palette as found.
 */
#include "graphics/lut0e.h"

#include <algorithm>

#include "graphics/archive.h"

namespace vek_graphics::lut0e {

namespace {

// The 16 slot characters plus the terminating 0.
constexpr std::size_t stored_size = slot_count + 1;
constexpr std::size_t entry_size = 4;
constexpr std::uint8_t objects_cls1 = 11;
constexpr std::uint8_t objects_cls2 = 9;
constexpr std::uint8_t no_gate = 255;
constexpr std::uint16_t gate_on = 1;

// The slot a stored character gives, or nothing for a character that is no slot.
std::optional<Lut0e::Slot> slot_of(std::uint8_t c) {
    // An engaged result holding an empty slot.
    if (c == '-') return std::optional<Lut0e::Slot>(std::in_place);
    // Example: '7' gives slot 7, and either 'c' or 'C' gives slot 12.
    if (c >= '0' && c <= '9') return Lut0e::Slot{static_cast<std::uint8_t>(c - '0')};
    if (c >= 'a' && c <= 'f') return Lut0e::Slot{static_cast<std::uint8_t>(c - 'a' + 10)};
    if (c >= 'A' && c <= 'F') return Lut0e::Slot{static_cast<std::uint8_t>(c - 'A' + 10)};
    return std::nullopt;
}

} // namespace

std::optional<Lut0e> Lut0e::parse(ByteView bytes) {
    // Any size other than 17, or a last byte that is not 0, refuses the whole table, and so does
    // any single bad character in the loop.
    if (bytes.size() != stored_size || bytes[slot_count] != 0) return std::nullopt;
    Lut0e table;
    for (std::size_t i = 0; i < slot_count; ++i) {
        const auto slot = slot_of(bytes[i]);
        if (!slot) return std::nullopt;
        table.slots_[i] = *slot;
    }
    return table;
}

std::optional<std::array<std::uint8_t, remapped_size>> Lut0e::remap_palette(ByteView palette) const {
    // Integer division lets 64 to 67 bytes through; only the first 64 are read.
    if (palette.size() / entry_size != slot_count) return std::nullopt;
    std::array<std::uint8_t, remapped_size> out{};
    for (std::size_t i = 0; i < slot_count; ++i) {
        // Slots hold 0 to 15 only, so the source entry is one of the 16.
        const std::size_t from = slots_[i].value_or(static_cast<std::uint8_t>(i));
        std::copy_n(palette.begin() + static_cast<std::ptrdiff_t>(entry_size * from), entry_size,
                    out.begin() + static_cast<std::ptrdiff_t>(entry_size * i));
    }
    return out;
}

ByteView ObjectPalette::bytes() const {
    // A remapped palette is stored inside this object, so its view is valid only while the object
    // lives; a found palette views the archive's bytes.
    if (const auto* remapped = std::get_if<Remapped>(&value_)) return *remapped;
    return std::get<ByteView>(value_);
}

} // namespace vek_graphics::lut0e

namespace vek_graphics {

std::optional<Lut0e> Archive::object_lut(std::uint8_t k) const {
    const auto found =
        find(lut0e::objects_cls1, lut0e::objects_cls2, ent1::entry_type::object_colour_table, k);
    const auto payload = found ? found->payload() : std::nullopt;
    if (!payload) return std::nullopt;
    return Lut0e::parse(*payload);
}

bool Archive::object_lut_gate(std::uint8_t g) const {
    // A gate of 255 means there is no gate; it is refused without any look-up.
    if (g == lut0e::no_gate) return false;
    const auto found = find(lut0e::objects_cls1, lut0e::objects_cls2, ent1::entry_type::inline_word, g);
    // A missing gate entry, or any inline value other than 1, leaves the table off.
    return found && found->inline_value() == lut0e::gate_on;
}

std::optional<Lut0e> Archive::find_object_lut(std::uint8_t g, std::uint8_t v) const {
    // A variant whose low nibble is 0 never uses a table, whatever the gate says.
    if (!object_lut_gate(g) || (v & 0x0F) == 0) return std::nullopt;
    // The table is used only when the archive has exactly one.
    const GraphicFileEntry* table = nullptr;
    for (const auto& e : ent1_.entries()) {
        if (e.cls1 != lut0e::objects_cls1 || e.cls2 != lut0e::objects_cls2 ||
            e.cls3 != ent1::entry_type::object_colour_table)
            continue;
        // If a second table entry turns up, no table is used at all.
        if (table != nullptr) return std::nullopt;
        table = &e;
    }
    if (table == nullptr) return std::nullopt;
    // The table is fetched by the single entry's cls4, and a payload that is not a valid 17-byte
    // form also gives nothing.
    return object_lut(table->cls4);
}

std::optional<ObjectPalette> Archive::find_image_palette_obj(std::uint8_t cls1, std::uint8_t cls2,
                                                             std::uint8_t cls4, std::uint8_t set,
                                                             std::uint8_t stripe, std::uint8_t g,
                                                             std::uint8_t v) const {
    const auto palette = find_image_palette_ctx(cls1, cls2, cls4, set, stripe);
    if (!palette) return std::nullopt;
    if (const auto table = find_object_lut(g, v)) {
        // If the palette is not 64 to 67 bytes, remapping refuses and the found palette is used
        // unchanged.
        if (const auto remapped = table->remap_palette(*palette)) return ObjectPalette(*remapped);
    }
    return ObjectPalette(*palette);
}

} // namespace vek_graphics
