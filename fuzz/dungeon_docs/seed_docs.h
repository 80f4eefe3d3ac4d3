// Shared by the seeders of the dungeon document targets: dungeon files made
// by the dungeon builder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../seed_corpus.h"
#include "support/dungeon_builder.h"

namespace seed_docs {

namespace fx = vek_fixtures;

using seed_corpus::Seed;

// One map whose object-holding tiles each start a chain of one category,
// chests, creatures and missiles carrying a child.
inline fx::DungeonBuilder chains() {
    fx::DungeonBuilder b;
    std::vector<std::uint8_t> tiles(16, 0x20);
    std::vector<std::uint16_t> heads;
    for (std::uint8_t c = 0; c < 16; ++c) {
        if (fx::record_sizes[c] == 0) continue;
        tiles[c] = static_cast<std::uint8_t>(c % 2 == 0 ? 0x10 : 0x30);
        heads.push_back(static_cast<std::uint16_t>((c << 10) | ((c % 4) << 14)));
    }
    b.add(fx::make_map(4, 4, tiles).with_lists({1, 2}, {3}, {4}, {5, 6}));
    b.object_list = heads;
    const std::uint16_t end = 0xFFFE;
    b.add(fx::door(end, 0x1FFF));
    b.add(fx::teleporter(end, 0xFFFF, 0x0100));
    b.add(fx::text(end, 0x0009));
    b.add(fx::actuator(end, 0x0183, 0xF07C, 0xFFF0));
    b.add(fx::creature(end, 0x1401, 1, 2, 3, 4, 5, 6, 7));
    b.add(fx::weapon(end, 0x0001));
    b.add(fx::weapon(end, 0x0002));
    b.add(fx::clothes(end, 0x0003));
    b.add(fx::scroll(end, 0x0004));
    b.add(fx::potion(end, 0x0005));
    b.add(fx::chest(end, 0x2801, 0x0007, 0x0123));
    b.add(fx::misc(end, 0x0006));
    b.add(fx::misc(end, 0x0007));
    b.add(fx::missile(end, 0x3C01, 9, 9, 9));
    b.add(fx::cloud(end, 0x0008));
    b.add(fx::cloud(end, 0x0009));
    return b;
}

// The chains file and the builder's first samples, in both byte orders.
inline std::vector<Seed> dungeon_files() {
    std::vector<Seed> seeds;
    for (const auto order : {fx::Order::Little, fx::Order::Big}) {
        const std::string suffix = order == fx::Order::Big ? "_be" : "_le";
        seeds.emplace_back("chains" + suffix, chains().build(order));
        for (std::uint32_t seed = 0; seed < 8; ++seed)
            seeds.emplace_back("sample_" + std::to_string(seed) + suffix,
                               fx::sample_dungeon(seed).build(order));
    }
    return seeds;
}

using seed_corpus::write_corpus;

} // namespace seed_docs
