/*
 * Formats palettes as text with fmt. PalIrgb splits its byte view into whole 4-byte entries and
 * writes them as a GIMP palette, and Palette16 writes its 16 colour-map indices as hexadecimal
 * lines.
 */
#include "graphics/palette.h"

#include <fmt/format.h>

#include <iterator>

namespace vek_graphics::palette {

namespace {

constexpr std::size_t entry_size = 4;
// These reserve sizes only spare reallocations; the text written does not depend on them.
constexpr std::size_t gpl_header_reserve = 48;
constexpr std::size_t gpl_line_reserve = 24;
constexpr std::size_t index_line = 5;

} // namespace

std::vector<PalIrgb::Entry> PalIrgb::entries() const {
    std::vector<Entry> out;
    out.reserve(bytes_.size() / entry_size);
    // The loop stops before a partial entry, so 66 bytes give 16 entries and the last 2 bytes are
    // dropped.
    for (std::size_t at = 0; at + entry_size <= bytes_.size(); at += entry_size)
        out.push_back({bytes_[at], bytes_[at + 1], bytes_[at + 2], bytes_[at + 3]});
    return out;
}

std::string PalIrgb::to_gpl(std::string_view name) const {
    const auto all = entries();
    std::string out;
    out.reserve(gpl_header_reserve + gpl_line_reserve * all.size());
    auto to = std::back_inserter(out);
    fmt::format_to(to, "GIMP Palette\nName: {}\nColumns: 16\n#\n", name);
    for (const Entry& e : all)
        fmt::format_to(to, "{:3} {:3} {:3}\tidx_{:03}\n", e.red, e.green, e.blue, e.index);
    return out;
}

std::string Palette16::to_indices_text() const {
    std::string out;
    out.reserve(index_line * indices_.size());
    for (const std::uint8_t index : indices_)
        fmt::format_to(std::back_inserter(out), "0x{:02x}\n", index);
    return out;
}

} // namespace vek_graphics::palette
