// Palettes as text: a palette of 4-byte entries [index, red, green, blue] as
// a GIMP palette, and a 16-byte colour map as hexadecimal lines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek_graphics::palette {

// A view of palette bytes; 1 to 3 trailing bytes are no entry.
class PalIrgb {
public:
    struct Entry {
        std::uint8_t index = 0;
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        bool operator==(const Entry&) const = default;
    };

    explicit PalIrgb(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The whole entries, in order.
    std::vector<Entry> entries() const;
    // "GIMP Palette", "Name: " and the name, "Columns: 16", "#", then one line
    // "rrr ggg bbb<TAB>idx_NNN" per entry, each line ended by a line feed.
    std::string to_gpl(std::string_view name) const;

private:
    std::span<const std::uint8_t> bytes_;
};

// A view of a 16-byte colour map (a palette index per 4-bit pixel value).
class Palette16 {
public:
    explicit Palette16(std::span<const std::uint8_t, 16> indices) : indices_(indices) {}

    // 16 lines "0xNN", one per index, each ended by a line feed.
    std::string to_indices_text() const;

private:
    std::span<const std::uint8_t, 16> indices_;
};

} // namespace vek_graphics::palette

namespace vek_graphics {
using palette::Palette16;
using palette::PalIrgb;
} // namespace vek_graphics
