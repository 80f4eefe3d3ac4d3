// Writes dungeon files whose tiles lead to object chains of every category,
// and the builder's sample files, into the directory named by the first
// argument.
#include <cstdio>
#include <string>

#include "seed_docs.h"
#include "support/dungeon_builder.h"

namespace fx = vek_fixtures;

namespace {

// One map whose object-holding tiles each start a chain of one category,
// chests, creatures and missiles carrying a child.
fx::DungeonBuilder chains() {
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
    b.add(fx::missile(end, 0x0000 | (0 << 10), 9, 9, 9));
    b.add(fx::cloud(end, 0x0008));
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const auto order : {fx::Order::Little, fx::Order::Big}) {
        const std::string suffix = order == fx::Order::Big ? "_be" : "_le";
        seeds.emplace_back("chains" + suffix, chains().build(order));
        for (std::uint32_t seed = 0; seed < 4; ++seed)
            seeds.emplace_back("sample_" + std::to_string(seed) + suffix,
                               fx::sample_dungeon(seed).build(order));
    }
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!write_seed(path, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
