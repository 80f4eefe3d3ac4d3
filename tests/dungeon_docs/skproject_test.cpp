/*
 * Tests the skproject JSON export, sk::dump_dungeon, on dungeons parsed from images the builder
 * makes. It checks member names and their order, and the values decoded from packed map and object
 * words. It also checks how object chains become indexes into one flat "objs" list shared by all
 * maps, and the exact error texts. export_of runs parse and then dump, turning a failure into text
 * so error cases compare plain strings. json_of parses a successful export, and keys_of lists
 * member names in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dungeon/dungeon.h"
#include "dungeon/json/skproject.h"
#include "support/dungeon_builder.h"

namespace {

namespace fx = vek_fixtures;
namespace sk = vek_dungeon::json::skproject;
using nlohmann::ordered_json;

// Marks the end of a chain. In every expectation below it becomes -1 in nextObjRef or childObjRef.
constexpr std::uint16_t END = 0xFFFE;

// Packs an object id: the cell goes in bits 14–15, the category in bits 10–13 and the index in the
// low bits. For example, oid(3, 0, 3) = 0xC000 | 0x0C00 = 0xCC00. An index of 1024 or more would
// spill into the category bits, so callers keep it below that.
std::uint16_t oid(std::uint8_t category, std::uint16_t index, std::uint8_t cell = 0) {
    return static_cast<std::uint16_t>((cell << 14) | (category << 10) | index);
}

// The export of a builder's file, or its error text prefixed with "error: ".
std::string export_of(const fx::DungeonBuilder& b, fx::Order order = fx::Order::Little) {
    const auto bytes = b.build(order);
    const auto byte_order =
        order == fx::Order::Big ? vek_dungeon::ByteOrder::Big : vek_dungeon::ByteOrder::Little;
    auto dungeon = vek_dungeon::Dungeon::parse(bytes, byte_order);
    // Parse failures get their own "parse error: " prefix, so the Errors cases, which expect
    // "error: ", pass only on export failures.
    if (!dungeon) return "parse error: " + dungeon.error().message();
    auto text = sk::dump_dungeon(*dungeon);
    if (!text) return "error: " + text.error().message();
    return *text;
}

ordered_json json_of(const fx::DungeonBuilder& b, fx::Order order = fx::Order::Little) {
    const std::string text = export_of(b, order);
    // rfind starting at position 0 tests whether the text starts with "error".
    EXPECT_EQ(text.rfind("error", 0), std::string::npos) << text;
    return ordered_json::parse(text);
}

// ordered_json keeps insertion order, so the lists built here check the export's member order and
// not just which members exist.
std::vector<std::string> keys_of(const ordered_json& j) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    return keys;
}

// One map of width x height whose tile (0, 0) holds the chain from `first`.
fx::DungeonBuilder one_tile(std::uint16_t first, std::uint8_t tile = 0x30, std::size_t width = 1,
                            std::size_t height = 1) {
    fx::DungeonBuilder b;
    // In these tests, tiles with bit 0x10 set (0x10, 0x1A, 0x30, 0x90, 0xB0) each take the next
    // object-list entry, while 0x20 and the others get -1. So here only tile (0, 0) uses `first`.
    std::vector<std::uint8_t> tiles(width * height, 0x20);
    tiles[0] = tile;
    b.add(fx::make_map(width, height, tiles));
    b.object_list = std::vector<std::uint16_t>{first};
    return b;
}

TEST(Skproject, DungeonWithoutObjects) {
    fx::DungeonBuilder b;
    b.random_seed = 0xBEEF;
    // x 17, y 9, facing 3, and upper bits that the export drops.
    b.start_party_pos = static_cast<std::uint16_t>(0xF000 | (3 << 10) | (9 << 5) | 17);
    // No tile here has 0x10 set and there is no object list, so every tileObjRefs entry is -1 and
    // "objs" stays empty.
    b.add(fx::make_map(2, 3, {0x00, 0x20, 0x40, 0x60, 0x80, 0xEF}, 5));
    const auto j = json_of(b);
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"randomGraphicsSeed", "startX", "startY", "startDir",
                                                    "startMap", "maps", "objs"}));
    EXPECT_EQ(j["randomGraphicsSeed"], 0xBEEF);
    EXPECT_EQ(j["startX"], 17);
    EXPECT_EQ(j["startY"], 9);
    EXPECT_EQ(j["startDir"], 3);
    EXPECT_EQ(j["startMap"], 0);
    EXPECT_EQ(j["objs"], ordered_json::array());
    ASSERT_EQ(j["maps"].size(), 1u);
    const auto& m = j["maps"][0];
    // Each tile is written as two uppercase hex digits in stored order, so 0x00, 0x20, …, 0xEF
    // gives "0020406080EF".
    EXPECT_EQ(m["tiles"], "002040608"
                          "0EF");
    EXPECT_EQ(m["tileObjRefs"], ordered_json(std::vector<int>(6, -1)));
    EXPECT_EQ(m["width"], 2);
    EXPECT_EQ(m["height"], 3);
    EXPECT_EQ(m["level"], 5);
}

TEST(Skproject, MapMembers) {
    fx::DungeonBuilder b;
    auto m = fx::make_map(1, 2, {0x00, 0x1A}, 63);
    m.flags_word = 0b1'1011'1011; // bits 0, 1, 3, 4, 5, 7, 8 set; 2 and 6 clear
    m.shift_x = 200;
    m.shift_y = 7;
    // The expected difficulty 10, mapGraphicsStyle 12 and wallGraphicsRandomDecorations 11 match
    // the nibbles 0xA, 0xC and 0xB set in w12, w14 and num_graphs_word.
    m.w12 = 0xA000;
    m.w14 = 0x00C0;
    m.num_graphs_word = 0x00B0;
    // Only the first list appears in the map, as allowedCreatureTypes. The other three add no map
    // member.
    m.with_lists({9, 8, 7}, {1}, {}, {2, 3});
    b.add(m);
    b.add(fx::door(END, 0));
    // Map tiles are 0x00 and 0x1A, and only the second takes this entry, which gives tileObjRefs
    // {-1, 0}.
    b.object_list = std::vector<std::uint16_t>{oid(0, 0)};
    const auto j = json_of(b);
    const auto& map = j["maps"][0];
    EXPECT_EQ(keys_of(map),
              (std::vector<std::string>{"tiles", "tileObjRefs", "useTeleporter", "useDoor0", "useDoor1",
                                        "useUpperPitfall", "useLowerPitfall", "useUpStaircase",
                                        "useDownStaircase", "shiftX", "shiftY", "height", "width", "level",
                                        "difficulty", "mapGraphicsStyle", "wallGraphicsRandomDecorations",
                                        "allowedCreatureTypes"}));
    EXPECT_EQ(map["tiles"], "001A");
    EXPECT_EQ(map["tileObjRefs"], ordered_json({-1, 0}));
    for (const char* flag : {"useTeleporter", "useDoor0", "useDoor1", "useUpperPitfall", "useLowerPitfall",
                             "useUpStaircase", "useDownStaircase"})
        EXPECT_EQ(map[flag], true) << flag;
    EXPECT_EQ(map["shiftX"], 200);
    EXPECT_EQ(map["shiftY"], 7);
    EXPECT_EQ(map["width"], 1);
    EXPECT_EQ(map["height"], 2);
    EXPECT_EQ(map["level"], 63);
    EXPECT_EQ(map["difficulty"], 10);
    EXPECT_EQ(map["mapGraphicsStyle"], 12);
    EXPECT_EQ(map["wallGraphicsRandomDecorations"], 11);
    EXPECT_EQ(map["allowedCreatureTypes"], ordered_json({9, 8, 7}));

    // Bits 2 and 6 are set and bits 0, 1, 3, 4, 5 are clear, and only the two door flags come out
    // true. So the seven flags come from bits 0, 1, 3, 4, 5, 7 and 8.
    b.maps[0].flags_word = 0b1111'1100'0100; // bits 7 and 8, and bits the export ignores
    const auto k = json_of(b)["maps"][0];
    EXPECT_EQ(k["useDoor0"], true);
    EXPECT_EQ(k["useDoor1"], true);
    for (const char* flag :
         {"useTeleporter", "useUpperPitfall", "useLowerPitfall", "useUpStaircase", "useDownStaircase"})
        EXPECT_EQ(k[flag], false) << flag;
}

// Each category's members from one hand-built record, member by member.
struct ObjectCase {
    const char* name;
    fx::BuiltRecord record;
    // Value stored at tile (0, 0). The actuator cases show that it matters: the ornate number 9
    // comes out as wallOrnate on tile 0x10 and as floorOrnate on tile 0x30, with the other set to
    // -1.
    std::uint8_t tile;
    // Expected members in export order. Each case expects direction 1 because the loop puts cell 1
    // in the tile's id.
    ordered_json expected;
};

TEST(Skproject, ObjectMembersOfEveryCategory) {
    // Worked values for the packed words. Teleporter: destX 4, destY 31 and rotation 3 come from
    // the low twelve bits, and destMap 0x17 from the high byte of 0x1700. Text: index 8000 comes
    // from bit 3 up. Weapon: bits 10–13 read 0xD because 0xF << 12 and 9 << 10 overlap. Scroll:
    // 0xFFFF keeps ten bits, giving 1023. Potion: 0xFEDC splits into power 0xDC, type 0x7E and the
    // top bit. Chest: 0b101 gives isOpened and containerType 2.
    const std::vector<ObjectCase> cases = {
        {"door, bit 0 set",
         fx::door(END, 0b1'0001'1010'0101), // bits 0, 2 (ornate 2), 5, 7, 8, 12
         0x90,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "door"},
          {"buttonState", true},
          {"bashablebyChopping", true},
          {"destroyablebyFireball", true},
          {"button", false},
          {"openVertical", true},
          {"doorType", 0xA},
          {"doorOrnate", 30},
          {"openingDir", false}}},
        {"door, bit 0 clear, ornate past the list",
         fx::door(END, 0b0100'0000 | (5 << 1)),
         0x90,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "door"},
          {"buttonState", false},
          {"bashablebyChopping", false},
          {"destroyablebyFireball", false},
          {"button", true},
          {"openVertical", false},
          {"doorType", 0xB},
          {"doorOrnate", -1},
          {"openingDir", false}}},
        {"teleporter",
         fx::teleporter(
             END, static_cast<std::uint16_t>(0x8000 | (2 << 13) | (1 << 12) | (3 << 10) | (31 << 5) | 4),
             0x1700),
         0xB0,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "teleporter"},
          {"destX", 4},
          {"destY", 31},
          {"destMap", 0x17},
          {"rotation", 3},
          {"absoluteRotation", true},
          {"scope", 2},
          {"sound", true}}},
        {"text",
         fx::text(END, static_cast<std::uint16_t>((8000 << 3) | (2 << 1) | 1)),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "text"},
          {"textVisibility", true},
          {"textMode", 2},
          {"textIndex", 8000}}},
        {"actuator on a wall tile",
         fx::actuator(
             END, static_cast<std::uint16_t>((300 << 7) | 46),
             static_cast<std::uint16_t>((9 << 12) | (13 << 7) | (1 << 6) | (0 << 5) | (2 << 3) | (1 << 2)),
             static_cast<std::uint16_t>((30 << 11) | (17 << 6) | (2 << 4) | 0xF)),
         0x10,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "actuator"},
          {"actuatorType", 46},
          {"actuatorData", 300},
          {"activeStatus", false},
          {"onceOnlyActuator", true},
          {"actionType", 2},
          {"inversion", false},
          {"sound", true},
          {"delay", 13},
          {"floorOrnate", -1},
          {"wallOrnate", 9},
          {"newDirection", 2},
          {"xCoord", 17},
          {"yCoord", 30}}},
        {"actuator on a floor tile",
         fx::actuator(END, 3, static_cast<std::uint16_t>((9 << 12) | (1 << 5)), 0),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "actuator"},
          {"actuatorType", 3},
          {"actuatorData", 0},
          {"activeStatus", false},
          {"onceOnlyActuator", false},
          {"actionType", 0},
          {"inversion", true},
          {"sound", false},
          {"delay", 0},
          {"floorOrnate", 9},
          {"wallOrnate", -1},
          {"newDirection", 0},
          {"xCoord", 0},
          {"yCoord", 0}}},
        {"creature",
         fx::creature(END, END, 23, 200, 65535, 2, 3, 4, 5),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"childObjRef", -1},
          {"type", "creature"},
          {"creatureType", 23},
          {"position", 200},
          {"hp1", 65535},
          {"hp2", 2},
          {"hp3", 3},
          {"hp4", 4}}},
        {"weapon",
         fx::weapon(END, static_cast<std::uint16_t>((0xF << 12) | (9 << 10) | (1 << 8) | (1 << 7) | 100)),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "weapon"},
          {"itemType", 100},
          {"important", true},
          {"charges", 0xD}}},
        {"clothes",
         fx::clothes(END, static_cast<std::uint16_t>((1 << 13) | (0xA << 9) | 127)),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "cloth"},
          {"itemType", 127},
          {"important", false},
          {"charges", 0xA}}},
        {"scroll",
         fx::scroll(END, 0xFFFF),
         0x30,
         {{"direction", 1}, {"nextObjRef", -1}, {"type", "scroll"}, {"referredText", 1023}}},
        {"potion",
         fx::potion(END, 0xFEDC),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "potion"},
          {"potionPower", 0xDC},
          {"potionType", 0x7E},
          {"visiblePower", true}}},
        {"chest",
         fx::chest(END, END, 0b101, static_cast<std::uint16_t>(0xFC00 | (19 << 5) | 21)),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"childObjRef", -1},
          {"type", "container"},
          {"isOpened", true},
          {"containerType", 2},
          {"destX", 21},
          {"destY", 19},
          {"destMap", 0}}},
        {"misc",
         fx::misc(END, static_cast<std::uint16_t>((0x3 << 14) | (45 << 8) | 5)),
         0x30,
         {{"direction", 1},
          {"nextObjRef", -1},
          {"type", "miscItem"},
          {"itemType", 5},
          {"important", false},
          {"charges", 45}}},
        {"missile",
         fx::missile(END, END, 1, 2, 3),
         0x30,
         {{"direction", 1}, {"nextObjRef", -1}, {"childObjRef", -1}, {"type", "missile"}}},
        {"cloud", fx::cloud(END, 0xFFFF), 0x30, {{"direction", 1}, {"nextObjRef", -1}, {"type", "cloud"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id uses the record's category at index 0 with cell 1, so it names exactly the one
        // record added below.
        auto b = one_tile(oid(c.record.category, 0, 1), c.tile);
        // 0xAB00 supplies the door types. doorType is 0xA in the first door case, where bit 5 is
        // set, and 0xB in the second, where it is clear.
        b.maps[0].w14 = 0xAB00;
        // The fourth list, {10, 20, 30, 40, 50}, resolves door ornates. Index 2 gives 30, and
        // index 5 is past the end and gives -1.
        b.maps[0].with_lists({}, {}, {}, {10, 20, 30, 40, 50});
        b.add(c.record);
        const auto j = json_of(b);
        ASSERT_EQ(j["objs"].size(), 1u);
        EXPECT_EQ(j["objs"][0], c.expected);
        // Checks member order as a list of names, next to the value comparison.
        EXPECT_EQ(keys_of(j["objs"][0]), keys_of(c.expected));
        EXPECT_EQ(j["maps"][0]["tileObjRefs"][0], 0);
    }
}

TEST(Skproject, ChestWithItemsThenWeapon) {
    // The tile's chain starts at the chest. The chest's child chain is two potions in cells 2 and
    // 3, and its next is a weapon whose next is 0xFFFF, which also exports as -1.
    auto b = one_tile(oid(9, 0));
    b.add(fx::chest(oid(5, 0), oid(8, 0, 2), 0, 0));
    b.add(fx::potion(oid(8, 1, 3), 0));
    b.add(fx::potion(END, 0));
    b.add(fx::weapon(0xFFFF, 0));
    const auto j = json_of(b);
    const auto& objs = j["objs"];
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_EQ(objs[0]["type"], "container");
    // Children are listed right after their parent, so childObjRef is 1 and nextObjRef skips past
    // them to 3.
    EXPECT_EQ(objs[0]["childObjRef"], 1);
    EXPECT_EQ(objs[0]["nextObjRef"], 3);
    EXPECT_EQ(objs[1]["type"], "potion");
    EXPECT_EQ(objs[1]["direction"], 2);
    EXPECT_EQ(objs[1]["nextObjRef"], 2);
    EXPECT_EQ(objs[2]["direction"], 3);
    EXPECT_EQ(objs[2]["nextObjRef"], -1);
    EXPECT_EQ(objs[3]["type"], "weapon");
    EXPECT_EQ(objs[3]["nextObjRef"], -1);
    EXPECT_EQ(j["maps"][0]["tileObjRefs"][0], 0);
}

// A creature carrying a chest with a weapon inside, then a missile carrying a
// cloud: each child chain is finished before the next object of its parent.
TEST(Skproject, NestedChildChainsInPreOrder) {
    auto b = one_tile(oid(4, 0));
    b.add(fx::creature(oid(14, 0), oid(9, 0), 1, 0, 0, 0, 0, 0, 0));
    b.add(fx::chest(oid(10, 0), oid(5, 0), 0, 0));
    b.add(fx::weapon(END, 0));
    b.add(fx::misc(END, 0));
    b.add(fx::missile(END, oid(15, 0), 0, 0, 0));
    b.add(fx::cloud(END, 0));
    const auto objs = json_of(b)["objs"];
    std::vector<std::string> types;
    std::vector<int> next, child;
    for (const auto& o : objs) {
        types.push_back(o["type"]);
        next.push_back(o["nextObjRef"]);
        // -9 marks objects that have no childObjRef member. In these tests, only creatures,
        // containers and missiles carry one.
        child.push_back(o.contains("childObjRef") ? o["childObjRef"].get<int>() : -9);
    }
    EXPECT_EQ(types,
              (std::vector<std::string>{"creature", "container", "weapon", "miscItem", "missile", "cloud"}));
    // A next index points to where the sibling landed after the earlier subtree. The creature's
    // next, the missile, comes after the whole chest subtree, at 4. The chest's next, the misc
    // item, follows its weapon, at 3.
    EXPECT_EQ(next, (std::vector<int>{4, 3, -1, -1, -1, -1}));
    EXPECT_EQ(child, (std::vector<int>{1, 2, -9, -9, 5, -9}));
}

// Objects on two maps and several tiles share one "objs" list, in tile order
// (column by column).
TEST(Skproject, ReferencesAcrossTilesAndMaps) {
    fx::DungeonBuilder b;
    b.add(fx::make_map(2, 2, {0x20, 0x30, 0x30, 0x20}));
    b.add(fx::make_map(1, 1, {0x10}));
    // Objects are numbered in the order tiles are visited, not by record index. Entry oid(5, 1) is
    // used first, so objs[0] is weapon record 1.
    b.object_list = std::vector<std::uint16_t>{oid(5, 1), oid(5, 0), oid(6, 0)};
    b.add(fx::weapon(END, 0));
    b.add(fx::weapon(END, 1));
    b.add(fx::clothes(END, 0));
    const auto j = json_of(b);
    // Map 0 has 0x30 at positions 1 and 2, which take entries 0 and 1. Map 1's one 0x10 tile
    // continues the same list with entry 2.
    EXPECT_EQ(j["maps"][0]["tileObjRefs"], ordered_json({-1, 0, 1, -1}));
    EXPECT_EQ(j["maps"][1]["tileObjRefs"], ordered_json({2}));
    EXPECT_EQ(j["objs"][0]["itemType"], 1);
    EXPECT_EQ(j["objs"][1]["itemType"], 0);
    EXPECT_EQ(j["objs"][2]["type"], "cloth");
}

TEST(Skproject, LongChainsDoNotExhaustTheStack) {
    // 1024 chests, each inside the one before; and a chain of 1024 weapons.
    auto b = one_tile(oid(9, 0));
    for (std::uint16_t i = 0; i < 1024; ++i)
        b.add(fx::chest(i == 0 ? oid(5, 0) : END, i + 1 < 1024 ? oid(9, i + 1) : END, 0, 0));
    for (std::uint16_t i = 0; i < 1024; ++i)
        b.add(fx::weapon(i + 1 < 1024 ? oid(5, i + 1) : END, i));
    const auto objs = json_of(b)["objs"];
    ASSERT_EQ(objs.size(), 2048u);
    EXPECT_EQ(objs[0]["nextObjRef"], 1024);
    EXPECT_EQ(objs[1022]["childObjRef"], 1023);
    EXPECT_EQ(objs[1023]["childObjRef"], -1);
    // Weapon 1023 carries the value 1023, and itemType keeps its low 7 bits, which gives 127.
    EXPECT_EQ(objs[2047]["itemType"], 1023 & 0x7F);
}

struct ErrorCase {
    const char* name;
    // Held by value, so each push_back copies the builder. Later edits to b, such as its object
    // list, leave earlier cases as they were.
    fx::DungeonBuilder builder;
    std::string message;
};

TEST(Skproject, Errors) {
    std::vector<ErrorCase> cases;
    {
        auto b = one_tile(oid(0, 0));
        // Tile id 0x0000 leads to the door, whose next, 0x4000, names the same record with cell 1.
        // The cycle is reported at that second id.
        b.add(fx::door(oid(0, 0, 1), 0));
        // The quadrant bits count: 0x0000 and 0x4000 are two ids of one record.
        cases.push_back({"chain that loops", b, "cycle detected in OID chain at oid 0x4000"});
    }
    {
        auto b = one_tile(oid(7, 0));
        // 0x1C00 is category 7, index 0, which is the scroll itself.
        b.add(fx::scroll(oid(7, 0), 0));
        cases.push_back({"record naming itself", b, "cycle detected in OID chain at oid 0x1c00"});
    }
    {
        // Two tiles whose chains lead to the same object.
        fx::DungeonBuilder b;
        b.add(fx::make_map(1, 2, {0x30, 0x30}));
        // Tile (0, 0) takes 0xCC00 and reaches actuator 0, which ends its chain. Tile (0, 1) takes
        // 0x0C01, and actuator 1's next leads back to actuator 0. Reaching an already-visited
        // record from another tile is reported as a cycle, even though neither chain loops by
        // itself.
        b.object_list = std::vector<std::uint16_t>{oid(3, 0, 3), oid(3, 1)};
        b.add(fx::actuator(END, 0, 0, 0));
        b.add(fx::actuator(oid(3, 0, 3), 0, 0, 0));
        cases.push_back({"two tiles, one object", b, "cycle detected in OID chain at oid 0xcc00"});
    }
    {
        auto b = one_tile(oid(5, 0));
        // 0x2C05 = 11 << 10 | 5, and no category-11 records exist.
        b.add(fx::weapon(0x2C05, 0));
        cases.push_back({"category 11", b, "oid 0x2c05 (category 11, index 5) past n_records[11] = 0"});
    }
    {
        // oid(0, 3, 2) = 0x8003, but there is only one door record, at index 0.
        auto b = one_tile(oid(0, 3, 2));
        b.add(fx::door(END, 0));
        cases.push_back(
            {"index past the records", b, "oid 0x8003 (category 0, index 3) past n_records[0] = 1"});
    }
    {
        auto b = one_tile(oid(4, 0));
        // The child id 0x3C02 asks for cloud 2, while only clouds 0 and 1 exist.
        b.add(fx::creature(END, oid(15, 2), 0, 0, 0, 0, 0, 0, 0));
        b.add(fx::cloud(END, 0));
        b.add(fx::cloud(END, 0));
        cases.push_back(
            {"child past the records", b, "oid 0x3c02 (category 15, index 2) past n_records[15] = 2"});
    }
    {
        fx::DungeonBuilder b;
        // Tile index 3 of a 2 × 2 map is reported as (1, 1). Tiles run column by column, so index
        // = x × height + y.
        b.add(fx::make_map(2, 2, {0x20, 0x20, 0x20, 0x30}));
        b.object_list = std::vector<std::uint16_t>{END};
        cases.push_back(
            {"END on the tile", b, "dangling tile object at map 0 (1, 1): column entry is FREE or END"});
        b.object_list = std::vector<std::uint16_t>{0xFFFF};
        cases.push_back(
            {"FREE on the tile", b, "dangling tile object at map 0 (1, 1): column entry is FREE or END"});
        // An empty list gives the same message as an END or FREE entry.
        b.object_list = std::vector<std::uint16_t>{};
        cases.push_back({"tile past the object list", b,
                         "dangling tile object at map 0 (1, 1): column entry is FREE or END"});
    }
    {
        fx::DungeonBuilder b;
        b.add(fx::make_map(1, 1));
        // The error names map 1, so the first map took no entry. The second map's tile at index 2,
        // (2, 0), gets the END entry.
        b.add(fx::make_map(3, 1, {0x20, 0x20, 0x10}));
        b.object_list = std::vector<std::uint16_t>{END};
        cases.push_back(
            {"second map", b, "dangling tile object at map 1 (2, 0): column entry is FREE or END"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every error text must be the same in both byte orders.
        EXPECT_EQ(export_of(c.builder), "error: " + c.message);
        EXPECT_EQ(export_of(c.builder, fx::Order::Big), "error: " + c.message);
    }
}

TEST(Skproject, BothByteOrdersGiveTheSameExport) {
    // For each of 20 seeds, the little-endian and big-endian images must give identical export
    // text. The seed varies sample_dungeon's other fields and the text record's word.
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        auto b = fx::sample_dungeon(seed);
        b.object_list.reset(); // END everywhere: every object-holding tile dangles
        // One 3 × 2 map whose only object tile, 0x30, takes the single list entry oid(2, 0), which
        // names the text record set next.
        b.maps = {fx::make_map(3, 2, {0x20, 0x30, 0x00, 0x20, 0x20, 0x00}, 1)};
        std::vector<std::uint16_t> list = {oid(2, 0)};
        b.records[2] = {fx::text(END, static_cast<std::uint16_t>(seed))};
        b.object_list = list;
        EXPECT_EQ(export_of(b, fx::Order::Little), export_of(b, fx::Order::Big)) << seed;
    }
}

} // namespace
