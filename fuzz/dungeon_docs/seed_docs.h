// Shared by the seeders of the dungeon document targets: dungeon files made
// by the dungeon builder, and the writing of a corpus directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/dungeon_builder.h"

namespace seed_docs {

namespace fx = vek_fixtures;

using Seed = std::pair<std::string, std::vector<std::uint8_t>>;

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

// Writes each seed into the directory named by the program's one argument.
inline int write_corpus(int argc, char** argv, const std::vector<Seed>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f != nullptr && std::fclose(f) != 0) return 1;
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace seed_docs
