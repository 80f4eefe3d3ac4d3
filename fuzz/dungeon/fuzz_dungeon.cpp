// Parses the input as a dungeon file in both byte orders. Whatever parses must
// write back to exactly the input, and the look-ups over the parsed dungeon
// must answer without faults or endless walks. Writing in the other byte
// order must give a file that reads back to the same dungeon.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dungeon/dungeon.h"

namespace {

// Walks the tile at (x, y) of map m, taking at most `budget` steps in all:
// each walk ends on its own, but looping chains from many tiles would
// otherwise make one input cost tiles times records.
void walk_tile(const vek_dungeon::Dungeon& d, std::size_t m, unsigned x, unsigned y, std::size_t& budget) {
    auto walk = d.iter_objects_on_tile(m, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    while (budget > 0 && walk.next())
        --budget;
}

void exercise(const vek_dungeon::Dungeon& d) {
    (void)d.header.is_plausible();
    (void)d.columns.is_plausible();
    (void)d.map_info();
    // Every tile of every map, one row and one column beyond each map, and
    // one map beyond the last.
    std::size_t budget = 1 << 16;
    for (std::size_t m = 0; m < d.maps.size(); ++m) {
        for (unsigned x = 0; x <= d.maps[m].width(); ++x) {
            for (unsigned y = 0; y <= d.maps[m].height(); ++y)
                walk_tile(d, m, x, y, budget);
        }
    }
    walk_tile(d, d.maps.size(), 0, 0, budget);
    for (std::uint16_t start = 0; start < 4; ++start)
        (void)d.text_database.text_at(start, start % 2 == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    for (const auto order : {vek_dungeon::ByteOrder::Little, vek_dungeon::ByteOrder::Big}) {
        auto d = vek_dungeon::Dungeon::parse(input, order);
        if (!d) {
            (void)d.error().message();
            continue;
        }
        const auto out = d->to_bytes();
        if (out.size() != size || !std::equal(out.begin(), out.end(), input.begin())) __builtin_trap();
        exercise(*d);

        // Written in the other order, the file reads back in that order to
        // the same sections and writes out the same bytes again.
        auto swapped = *d;
        swapped.byte_order = order == vek_dungeon::ByteOrder::Little ? vek_dungeon::ByteOrder::Big
                                                                     : vek_dungeon::ByteOrder::Little;
        const auto other = swapped.to_bytes();
        auto again = vek_dungeon::Dungeon::parse(other, swapped.byte_order);
        if (!again || again->objects != d->objects || again->map_bodies != d->map_bodies ||
            again->header != d->header || again->to_bytes() != other)
            __builtin_trap();
    }
    return 0;
}
