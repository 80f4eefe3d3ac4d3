// Writes the example dungeon file examples/data/sample_dungeon.dat with the
// test suite's dungeon builder (little-endian, as the DOS release stores it):
//
//   make_sample_dungeon examples/data/sample_dungeon.dat
//   make_sample_dungeon --check examples/data/sample_dungeon.dat
//
// The second form only compares the file with what would be written, so the
// test suite notices a committed file that no longer matches its generator.
// Two small maps: a walled room with a door, a wall switch, a teleporter, a
// creature carrying an item and a chest holding two more; and a cellar with
// stairs and a scroll that points at a text. The file converts with every
// dungeon export.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/dungeon_builder.h"

namespace fx = vek_fixtures;

namespace {

constexpr std::uint8_t wall = 0x00, floor = 0x20, stairs = 0x60, door = 0x80, teleporter = 0xA0;
constexpr std::uint8_t holds_objects = 0x10;
constexpr std::uint16_t end = 0xFFFE;

std::uint16_t oid(std::uint8_t category, std::uint16_t index, std::uint8_t cell = 0) {
    return static_cast<std::uint16_t>((cell << 14) | (category << 10) | index);
}

// Packs capital letters, spaces and full stops into the text words, three
// 5-bit codes per word, ended by code 31.
std::vector<std::uint16_t> packed_text(const std::string& text) {
    std::vector<std::uint8_t> codes;
    for (const char c : text)
        codes.push_back(static_cast<std::uint8_t>(c == ' ' ? 26 : c == '.' ? 27 : c - 'A'));
    codes.push_back(31);
    while (codes.size() % 3 != 0)
        codes.push_back(31);
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < codes.size(); i += 3)
        words.push_back(static_cast<std::uint16_t>((codes[i] << 10) | (codes[i + 1] << 5) | codes[i + 2]));
    return words;
}

// An 8 x 8 room, column by column: walls round the edge, a door in the east
// wall, a teleporter pad, a switch on the north wall.
fx::BuiltMap room() {
    std::vector<std::uint8_t> tiles(64, floor);
    for (std::size_t x = 0; x < 8; ++x) {
        for (std::size_t y = 0; y < 8; ++y) {
            if (x == 0 || y == 0 || x == 7 || y == 7) tiles[x * 8 + y] = wall;
        }
    }
    tiles[7 * 8 + 4] = door | holds_objects;       // the door
    tiles[3 * 8 + 0] = wall | holds_objects;       // a switch and a text on the north wall
    tiles[5 * 8 + 5] = teleporter | holds_objects; // to the cellar
    tiles[2 * 8 + 3] = floor | holds_objects;      // a creature
    tiles[4 * 8 + 2] = floor | holds_objects;      // a chest
    fx::BuiltMap m = fx::make_map(8, 8, tiles, 0);
    m.flags_word = 0x01A0; // teleporters and both door kinds in use
    m.w14 = 0x2110;
    m.with_lists({12, 34}, {0, 1}, {0}, {3});
    return m;
}

fx::BuiltMap cellar() {
    std::vector<std::uint8_t> tiles(16, floor);
    tiles[0] = stairs;
    tiles[1 * 4 + 2] = floor | holds_objects; // a scroll
    fx::BuiltMap m = fx::make_map(4, 4, tiles, 1);
    m.flags_word = 0x0008;
    m.w12 = 0x1000;
    m.with_lists({12}, {0}, {0}, {});
    return m;
}

fx::DungeonBuilder sample() {
    fx::DungeonBuilder b;
    b.random_seed = 0x1234;
    b.start_party_pos = static_cast<std::uint16_t>((1 << 10) | (3 << 5) | 3);
    b.add(room());
    b.add(cellar());
    // The object list follows the tiles, column by column: (2,3), (3,0),
    // (4,2), (5,5), (7,4) on the room, then (1,2) on the cellar.
    b.object_list =
        std::vector<std::uint16_t>{oid(4, 0, 1), oid(3, 0, 2), oid(9, 0), oid(1, 0), oid(0, 0), oid(7, 0, 3)};
    b.text_words = packed_text("THE CELLAR IS COLD.");
    b.add(fx::door(end, 0x0045));
    b.add(fx::teleporter(end, static_cast<std::uint16_t>((1 << 5) | 2), 0x0100));
    b.add(fx::actuator(oid(2, 0, 2), static_cast<std::uint16_t>((5 << 7) | 23), 0x3008,
                       static_cast<std::uint16_t>((4 << 11) | (7 << 6))));
    b.add(fx::creature(end, oid(5, 0), 9, 0, 40, 0, 0, 0, 0));
    b.add(fx::weapon(end, 8));
    b.add(fx::clothes(end, 30));
    b.add(fx::potion(oid(6, 0, 1), 0x0620));
    b.add(fx::chest(end, oid(8, 0), 0, 0));
    b.add(fx::scroll(end, 0));
    b.add(fx::text(end, 1)); // shown beside the switch: the first text, visible
    return b;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    const auto bytes = sample().build(fx::Order::Little);
    if (check) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> found{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        if (found == bytes) return 0;
        std::fprintf(stderr, "%s differs from what make_sample_dungeon writes\n", path);
        return 1;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}
