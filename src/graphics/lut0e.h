// Object colour tables (entry (11, 9, 14, k)): 16 slots that permute a
// 16-colour palette for a variant of an object. The stored form is exactly
// 17 bytes, 16 characters and a 0: "-" keeps the slot's own colour, a
// hexadecimal digit (either case) names the colour that takes its place.
// Gate entries (11, 9, 11, g) with the inline value 1 switch the table on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace vek_graphics::lut0e {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t slot_count = 16;
inline constexpr std::size_t remapped_size = 4 * slot_count;

class Lut0e {
public:
    // A slot: nothing keeps the entry, else a colour index 0 to 15.
    using Slot = std::optional<std::uint8_t>;

    // The table of a 17-byte stored form, or nothing for any other input.
    static std::optional<Lut0e> parse(ByteView bytes);

    const std::array<Slot, slot_count>& slots() const { return slots_; }

    // The 16 entries of a 16-entry palette (64 to 67 bytes, trailing bytes
    // ignored) with each slot's colour in its place; nothing for any other length.
    std::optional<std::array<std::uint8_t, remapped_size>> remap_palette(ByteView palette) const;

    bool operator==(const Lut0e&) const = default;

private:
    Lut0e() = default;
    std::array<Slot, slot_count> slots_{};
};

// The palette of an object sprite: the archive's palette as found, or that
// palette remapped by an object colour table.
class ObjectPalette {
public:
    using Remapped = std::array<std::uint8_t, remapped_size>;

    explicit ObjectPalette(ByteView found) : value_(found) {}
    explicit ObjectPalette(const Remapped& remapped) : value_(remapped) {}

    bool is_remapped() const { return std::holds_alternative<Remapped>(value_); }
    // The palette's bytes, valid as long as this value (and the archive).
    ByteView bytes() const;

private:
    std::variant<ByteView, Remapped> value_;
};

} // namespace vek_graphics::lut0e

namespace vek_graphics {
using lut0e::Lut0e;
using lut0e::ObjectPalette;
} // namespace vek_graphics
