/*
 * Holds the per-column start table as raw 16-bit words and finds the word for a (map, x) pair by
 * adding up the widths of all earlier maps.
 */
#include "dungeon/columns.h"

#include <algorithm>

namespace vek_dungeon {

Result<Columns> Columns::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
    return Columns{decode_u16_words(bytes, order)};
}

std::vector<std::uint8_t> Columns::to_bytes(ByteOrder order) const { return encode_u16_words(words, order); }

std::optional<std::size_t> Columns::column_index(std::size_t map, std::size_t x, std::span<const Map> maps) {
    if (map >= maps.size() || x >= maps[map].width()) return std::nullopt;
    // Column x of map 2 comes after every column of maps 0 and 1; with widths 32 and 20, x = 5 is
    // index 57.
    std::size_t index = x;
    for (const Map& m : maps.first(map))
        index += m.width();
    return index;
}

std::optional<std::uint16_t> Columns::column_start(std::size_t map, std::uint8_t x,
                                                   std::span<const Map> maps) const {
    const auto index = column_index(map, x, maps);
    // The index can lie past the word list when the list is shorter than the maps' widths call
    // for, so it is checked again here.
    if (!index || *index >= words.size()) return std::nullopt;
    return words[*index];
}

std::size_t Columns::on_disk_size(std::span<const Map> maps) {
    std::size_t total = 0;
    for (const Map& m : maps)
        total += m.width();
    return 2 * total;
}

// Equal neighbours pass the check; only a decrease fails it.
bool Columns::is_plausible() const { return std::is_sorted(words.begin(), words.end()); }

} // namespace vek_dungeon
