/*
 * Tests the lossless JSON form of a dungeon file. Export goes through vek_convert::dungeon_to_json
 * or DungeonDump::from_dungeon; import goes through dungeon_from_json, or through
 * DungeonDump::from_json followed by reconstruct. The tile-data block travels twice: as per-map
 * bodies and as a base64 seed of the whole block. Rebuilding starts from the seed and writes each
 * body over it, so gaps, trailing bytes and overlapping bodies survive. Most tests edit the
 * EditedDocument fixture's JSON and check either the exact rebuilt bytes or one exact error
 * message, and those messages pin the order in which the checks run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "dungeon/dungeon.h"
#include "dungeon/json/lossless.h"
#include "support/dungeon_builder.h"

namespace {

namespace fx = vek_fixtures;
using nlohmann::ordered_json;
using vek_dungeon::ByteOrder;
using vek_dungeon::json::lossless::DungeonDump;
using vek_dungeon::json::lossless::JsonError;
using Bytes = std::vector<std::uint8_t>;

ByteOrder byte_order_of(fx::Order order) {
    return order == fx::Order::Big ? ByteOrder::Big : ByteOrder::Little;
}

// Parses in a stated byte order and throws on failure, so the helpers built on it can return plain
// values.
DungeonDump dump_of(const Bytes& file, fx::Order order) {
    auto dungeon = vek_dungeon::Dungeon::parse(file, byte_order_of(order));
    if (!dungeon) throw std::runtime_error(dungeon.error().message());
    return DungeonDump::from_dungeon(*dungeon);
}

std::string text_of(const Bytes& file, fx::Order order) {
    auto text = dump_of(file, order).to_pretty_json();
    if (!text) throw std::runtime_error(text.error().message());
    return *text;
}

Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The road from JSON text to a file: the bytes, or "error: " and the message.
struct Rebuilt {
    Bytes bytes;
    std::string error;
};
// A failed import becomes "error: " plus its message, with empty bytes, so a test can compare the
// whole text. This helper never returns both bytes and an error.
Rebuilt rebuild(const std::string& text) {
    auto out = vek_convert::dungeon_from_json(as_bytes(text));
    if (!out) return {{}, "error: " + out.error().message()};
    return {*out, {}};
}

// Shapes of the tile-data block that a byte-exact rebuild must keep.
std::vector<std::pair<std::string, fx::DungeonBuilder>> block_shapes() {
    std::vector<std::pair<std::string, fx::DungeonBuilder>> shapes;
    // The base shape: two maps with tiles (the second also with lists), three object-list entries,
    // one weapon and two text words. Each case below changes only how the block is laid out.
    auto two_maps = [] {
        fx::DungeonBuilder b;
        b.add(fx::make_map(3, 2, {0x20, 0x31, 0x02, 0x13, 0x24, 0x05}, 1));
        b.add(fx::make_map(2, 2, {0x40, 0x51, 0x62, 0x73}, 2).with_lists({1}, {2, 3}, {4}, {5, 6, 7}));
        b.object_list = std::vector<std::uint16_t>{0x1400, 0xFFFE, 0xFFFF};
        b.add(fx::weapon(0xFFFE, 3));
        b.text_words = {0x1234, 0x8001};
        return b;
    };
    shapes.emplace_back("bodies back to back", two_maps());
    {
        auto b = two_maps();
        // gap_before puts 9 unused bytes in the block before map 1's body.
        b.maps[1].gap_before = 9;
        shapes.emplace_back("gap between bodies", b);
    }
    {
        auto b = two_maps();
        b.trailing = {1, 2, 3, 4, 5, 6, 7};
        shapes.emplace_back("bytes behind the last body", b);
    }
    {
        auto b = two_maps();
        // Setting map_offset places a body at that offset. Here map 1 comes first, at 3, and bytes
        // 0 to 2 are unused.
        b.maps[0].map_offset = 20;
        b.maps[1].map_offset = 3;
        shapes.emplace_back("bodies in reverse order, gap before the first", b);
    }
    {
        auto b = two_maps();
        // Map 0 has six tiles, so a body starting at 4 overlaps it.
        b.maps[0].map_offset = 0;
        b.maps[1].map_offset = 4;
        shapes.emplace_back("second body overlapping the first", b);
    }
    {
        auto b = two_maps();
        // Both descriptors are copies of map 0 and point at offset 5, so one body serves two maps,
        // and one trailing byte follows it.
        b.maps[1] = b.maps[0];
        b.maps[0].map_offset = 5;
        b.maps[1].map_offset = 5;
        b.trailing = {9};
        shapes.emplace_back("two maps sharing one body", b);
    }
    {
        auto b = two_maps();
        // Map 0 starts at 2, so map 1's four tiles at offset 3 lie within map 0's body.
        b.maps[0].map_offset = 2;
        b.maps[1].map_offset = 3;
        b.maps[1].tiles = {0x40, 0x51, 0x62, 0x73};
        shapes.emplace_back("second body inside the first", b);
    }
    // Twelve seeded sample dungeons add further shapes.
    for (std::uint32_t seed = 0; seed < 12; ++seed)
        shapes.emplace_back("sample " + std::to_string(seed), fx::sample_dungeon(seed));
    return shapes;
}

TEST(LosslessDocument, RoundTripIsByteExact) {
    for (const auto& [name, builder] : block_shapes()) {
        for (const auto order : {fx::Order::Little, fx::Order::Big}) {
            SCOPED_TRACE(name + (order == fx::Order::Big ? " BE" : " LE"));
            const Bytes file = builder.build(order);
            auto text = vek_convert::dungeon_to_json(file);
            ASSERT_TRUE(text) << text.error().message();
            // Each shape in both orders must survive the trip from file to JSON text and back to
            // file with every byte unchanged.
            const auto back = rebuild(*text);
            ASSERT_EQ(back.error, "");
            EXPECT_EQ(back.bytes, file);
        }
    }
}

TEST(LosslessDocument, RoundTripWithoutMaps) {
    fx::DungeonBuilder b;
    b.text_words = {1, 2, 3};
    b.add(fx::door(0xFFFE, 7));
    b.add(fx::creature(1, 2, 3, 4, 5, 6, 7, 8, 9));
    const Bytes file = b.build(fx::Order::Big);
    const auto doc = dump_of(file, fx::Order::Big);
    // With no maps there is no tile block, so the seed is empty.
    EXPECT_EQ(doc.tile_block_seed, "");
    auto back = doc.reconstruct();
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, file);
}

// Our layout is the one nlohmann writes with an indent of two.
TEST(LosslessDocument, LayoutAndKeys) {
    fx::DungeonBuilder b;
    b.add(fx::make_map(1, 1, {0x20}));
    b.add(fx::door(0xFFFE, 1));
    const std::string text = text_of(b.build(fx::Order::Big), fx::Order::Big);
    const auto j = ordered_json::parse(text);
    // Dumping the parsed text again with indent 2 must give the same string, which pins the
    // export's whitespace and key order.
    EXPECT_EQ(j.dump(2), text);
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(
        text.rfind("{\n  \"format\": \"vek-dungeon\",\n  \"schema_version\": 1,\n  \"byte_order\": \"Big\",",
                   0),
        0u);
    EXPECT_NE(text.find("\"creatures\": [],"), std::string::npos);
    // n_records begins with 1 for the one door and 0 for teleporters, each count on its own line.
    EXPECT_NE(text.find("    \"n_records\": [\n      1,\n      0,"), std::string::npos);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "schema_version", "byte_order", "header", "maps",
                                              "columns", "object_list", "text_database", "objects",
                                              "map_bodies", "tile_block_seed"}));
    std::vector<std::string> header_keys;
    for (const auto& [k, v] : j["header"].items())
        header_keys.push_back(k);
    EXPECT_EQ(header_keys,
              (std::vector<std::string>{"random_seed", "map_data_size", "n_maps", "padding", "text_data_size",
                                        "start_party_pos", "obj_list_size", "n_records"}));
    EXPECT_EQ(j["maps"][0].size(), 10u);
    EXPECT_EQ(j["map_bodies"][0]["tiles"], ordered_json({0x20}));
    // objects has one list for each of the 13 categories with records, and the empty lists, such
    // as creatures, are still written.
    EXPECT_EQ(j["objects"].size(), 13u);
    EXPECT_EQ(j["objects"]["doors"], ordered_json::parse(R"([{"next_oid": 65534, "attributes": 1}])"));
    EXPECT_EQ(j["text_database"], ordered_json::array());
}

class EditedDocument : public testing::Test {
protected:
    // In the fixture, map 0 is 3 x 2 at level 4 with lists, and map 1 is 1 x 2, three bytes after
    // map 0's body. Two trailing bytes end the block. There is one text word, one actuator and one
    // missile, all little-endian. doc is the parsed export, and each test copies it before
    // editing.
    void SetUp() override {
        builder.add(fx::make_map(3, 2, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, 4).with_lists({9}, {}, {8}, {}));
        builder.add(fx::make_map(1, 2, {0x30, 0x31}, 5));
        builder.maps[1].gap_before = 3;
        builder.trailing = {0xAA, 0xBB};
        builder.text_words = {0x0102};
        builder.add(fx::actuator(0xFFFE, 1, 2, 3));
        builder.add(fx::missile(0xFFFE, 0xFFFF, 255, 0, 7));
        file = builder.build(fx::Order::Little);
        doc = ordered_json::parse(text_of(file, fx::Order::Little));
    }
    fx::DungeonBuilder builder;
    Bytes file;
    ordered_json doc;
};

TEST_F(EditedDocument, ReadsInAnyKeyOrderWithExtraKeysOrAsArray) {
    // The normal pretty export is the reference every variant is compared with.
    const auto original = DungeonDump::from_json(doc.dump(2));
    ASSERT_TRUE(original) << original.error().message();

    ordered_json reversed = ordered_json::object();
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items())
        keys.push_back(k);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        reversed[*it] = doc[*it];
    // The keys are written in reverse order and an unknown key with mixed values is added. Both
    // are accepted.
    reversed["comment"] = {{"any", {1, 2.5, nullptr, "x"}}};
    auto got = DungeonDump::from_json(reversed.dump());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, *original);

    // The array form lists the values in the export's key order and is read by position.
    ordered_json as_array = ordered_json::array();
    for (const auto& k : keys)
        as_array.push_back(doc[k]);
    got = DungeonDump::from_json(as_array.dump());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, *original);

    // Whitespace after the document is accepted; other trailing text is refused, as ReadingErrors
    // shows.
    got = DungeonDump::from_json(doc.dump(2) + "\n   \t\r\n");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, *original);
    EXPECT_EQ(rebuild(doc.dump(2) + "\n  ").bytes, file);
}

TEST_F(EditedDocument, ReadingErrors) {
    auto without_seed = doc;
    without_seed.erase("tile_block_seed");
    auto ten = ordered_json::array();
    for (const auto& [k, v] : doc.items())
        if (k != "tile_block_seed") ten.push_back(v);
    auto short_counts = doc;
    short_counts["header"]["n_records"].erase(15);
    auto maps_256 = doc;
    maps_256["header"]["n_maps"] = 256;
    auto tile_256 = doc;
    tile_256["map_bodies"][1]["tiles"][0] = 256;
    auto other_order = doc;
    other_order["byte_order"] = "Middle";
    auto number_order = doc;
    // Each variant breaks the document in one way: a key missing, ten positional values instead of
    // eleven, a 15-entry n_records, a value of 256 where a byte is expected, or a byte order that
    // is neither name.
    number_order["byte_order"] = 1;

    const std::vector<std::pair<std::string, std::string>> cases = {
        {without_seed.dump(), "missing field `tile_block_seed`"},
        {ten.dump(), "invalid length 10, expected struct DungeonDump with 11 elements"},
        {doc.dump(2) + "\n x", "trailing characters"},
        {short_counts.dump(), "invalid length 15, expected an array of length 16"},
        {maps_256.dump(), "invalid value: integer `256`, expected u8"},
        {tile_256.dump(), "invalid value: integer `256`, expected u8"},
        {other_order.dump(), "unknown variant `Middle`, expected `Little` or `Big`"},
        {number_order.dump(), "expected enum ByteOrder"},
    };
    for (const auto& [text, fragment] : cases) {
        SCOPED_TRACE(fragment);
        const auto got = rebuild(text);
        // Fragments are matched with find, because the full texts also report where in the input
        // the error lies.
        EXPECT_NE(got.error.find(fragment), std::string::npos) << got.error;
        auto road = vek_convert::dungeon_from_json(as_bytes(text));
        ASSERT_FALSE(road);
        // Every one of these is reported with the JsonText kind.
        EXPECT_EQ(road.error().kind(), vek_convert::ConvertError::Kind::JsonText);
    }
}

TEST_F(EditedDocument, ByteOrderByNameOrUnitObject) {
    auto big = doc;
    // The byte order may also be an object whose only key is the variant name, with a null value.
    big["byte_order"] = {{"Big", nullptr}};
    const auto got = rebuild(big.dump());
    ASSERT_EQ(got.error, "");
    // Changing the byte order alone must give exactly the builder's big-endian file.
    EXPECT_EQ(got.bytes, builder.build(fx::Order::Big));
}

TEST_F(EditedDocument, TilesWinOverTheSeed) {
    fx::Layout layout;
    builder.build(fx::Order::Little, &layout);
    // Map 1's first tile lies at its offset in the block.
    const std::size_t at = layout.tile_block_start + layout.map_offsets[1];
    ASSERT_EQ(file[at], 0x30);

    auto edited = doc;
    // Editing one body tile changes exactly that byte of the rebuilt file.
    edited["map_bodies"][1]["tiles"][0] = 0x77;
    auto got = rebuild(edited.dump());
    ASSERT_EQ(got.error, "");
    Bytes expected = file;
    expected[at] = 0x77;
    EXPECT_EQ(got.bytes, expected);

    // The same byte changed only in the seed comes back as the body says.
    auto dump = DungeonDump::from_json(doc.dump());
    ASSERT_TRUE(dump);
    const auto seed_at = layout.map_offsets[1];
    auto seed_bytes = Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout.tile_block_start), file.end());
    // This time the seed is edited instead: the same block byte becomes 0x77 in the seed, while
    // map_bodies still holds 0x30.
    seed_bytes[seed_at] = 0x77;
    {
        // Encode with a tiny local encoder so the check does not trust the code under test.
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string s;
        // Standard base64: every three bytes become four symbols, and a last group short of one or
        // two bytes is padded with '='.
        for (std::size_t i = 0; i < seed_bytes.size(); i += 3) {
            const std::uint32_t n = (std::uint32_t{seed_bytes[i]} << 16) |
                                    (i + 1 < seed_bytes.size() ? std::uint32_t{seed_bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < seed_bytes.size() ? std::uint32_t{seed_bytes[i + 2]} : 0);
            s += alphabet[(n >> 18) & 63];
            s += alphabet[(n >> 12) & 63];
            s += i + 1 < seed_bytes.size() ? alphabet[(n >> 6) & 63] : '=';
            s += i + 2 < seed_bytes.size() ? alphabet[n & 63] : '=';
        }
        dump->tile_block_seed = s;
    }
    auto back = dump->reconstruct();
    ASSERT_TRUE(back) << back.error().message();
    // The body is written over the seed, so the rebuilt file is the original, with 0x30 rather
    // than 0x77.
    EXPECT_EQ(*back, file);
}

TEST_F(EditedDocument, BigEndianWritesHighBytesFirst) {
    auto big = doc;
    big["byte_order"] = "Big";
    const auto got = rebuild(big.dump());
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.bytes, builder.build(fx::Order::Big));
    EXPECT_NE(got.bytes, file);
}

// Documents edited from one original, each with the error its rebuild gives.
class EditTable {
public:
    // Only a reference to the original is kept, so the document passed in must outlive the table.
    // Each add copies the document before changing it.
    explicit EditTable(const ordered_json& original) : original_(original) {}

    template <class Change> void add(std::string name, Change change, std::string message) {
        ordered_json d = original_;
        change(d);
        cases_.push_back({std::move(name), std::move(d), std::move(message)});
    }

    void expect_each_refused() const {
        for (const auto& c : cases_) {
            SCOPED_TRACE(c.name);
            const auto got = rebuild(c.document.dump(2));
            // The whole text must match "error: " followed by the message, not merely contain it.
            EXPECT_EQ(got.error, "error: " + c.message);
        }
    }

private:
    struct Case {
        std::string name;
        ordered_json document;
        std::string message;
    };
    const ordered_json& original_;
    std::vector<Case> cases_;
};

TEST_F(EditedDocument, ReconstructErrors) {
    EditTable cases(doc);
    auto edit = [&](auto&&... args) { cases.add(std::forward<decltype(args)>(args)...); };
    edit(
        "tag in capitals", [](auto& d) { d["format"] = "VEK-dungeon"; }, "wrong format tag: \"VEK-dungeon\"");
    edit(
        "tag with a quote", [](auto& d) { d["format"] = "vek\"dungeon"; },
        "wrong format tag: \"vek\\\"dungeon\"");
    edit(
        "tag with escapes",
        [](auto& d) { d["format"] = std::string("a\\b\tc\r\nd'e\x01", 11) + std::string(1, '\0'); },
        "wrong format tag: \"a\\\\b\\tc\\r\\nd'e\\u{1}\\0\"");
    edit(
        "tag with a combining mark", [](auto& d) { d["format"] = "e\xCC\x81 \xC3\xA9"; },
        "wrong format tag: \"e\\u{301} \xC3\xA9\"");
    edit(
        "tag with spaces other than the plain one",
        [](auto& d) {
            d["format"] = "a\xC2\xA0"
                          "b\xE3\x80\x80"
                          "c d";
        },
        "wrong format tag: \"a\\u{a0}b\\u{3000}c d\"");
    // With both the tag and the version wrong, the tag error is reported.
    edit(
        "tag before version",
        [](auto& d) {
            d["format"] = "";
            d["schema_version"] = 2;
        },
        "wrong format tag: \"\"");
    // A wrong schema version is reported as a wrong tag, written as the tag followed by v and the
    // number.
    edit(
        "version 0", [](auto& d) { d["schema_version"] = 0; }, "wrong format tag: \"vek-dungeon v0\"");
    edit(
        "version 2 before the bodies' count",
        [](auto& d) {
            // The version is checked before the count of map bodies.
            d["schema_version"] = 2;
            d["map_bodies"].erase(1);
        },
        "wrong format tag: \"vek-dungeon v2\"");
    // The largest u32 is printed unsigned, as 4294967295.
    edit(
        "version beyond 32 bits' half", [](auto& d) { d["schema_version"] = 4294967295u; },
        "wrong format tag: \"vek-dungeon v4294967295\"");
    // The body count is checked before the seed is decoded, so the bad seed is never reported.
    edit(
        "three descriptors, two bodies, bad seed",
        [](auto& d) {
            d["maps"].push_back(d["maps"][0]);
            d["tile_block_seed"] = "*";
        },
        "map_bodies: expected 3, got 2");
    // The decoder names the symbol by its code, 42 for '*', and gives its offset.
    edit(
        "seed with an asterisk", [](auto& d) { d["tile_block_seed"] = "*AAA"; },
        "base64 decode: Invalid symbol 42, offset 0.");
    edit(
        "seed of bad length", [](auto& d) { d["tile_block_seed"] = "AAAAA"; },
        "base64 decode: Invalid input length: 5");
    // The fixture block is 15 bytes: map 0's 8-byte body at 0, a 3-byte gap, map 1's 2-byte body
    // at 11 and 2 trailing bytes. A body at offset 100 ends far beyond it.
    edit(
        "body beyond the seed", [](auto& d) { d["maps"][1]["map_offset"] = 100; },
        "map 1 body (offset 100, len 2) exceeds tile block seed (15)");
    edit(
        "n_maps", [](auto& d) { d["header"]["n_maps"] = 3; },
        "header n_maps is 3 but maps holds 2 descriptors");
    // Map widths 3 and 1 call for 4 column words.
    edit(
        "column count", [](auto& d) { d["columns"].push_back(0); },
        "the column count of the maps' widths is 4 but columns holds 5 words");
    edit(
        "obj_list_size", [](auto& d) { d["header"]["obj_list_size"] = 1; },
        "header obj_list_size is 1 but object_list holds 2 entries");
    edit(
        "text_data_size", [](auto& d) { d["text_database"].push_back(5); },
        "header text_data_size is 1 but text_database holds 2 words");
    // n_records[3] counts actuators and n_records[14] counts missiles, and each must equal the
    // length of its list.
    edit(
        "n_records of actuators", [](auto& d) { d["header"]["n_records"][3] = 0; },
        "header n_records[3] is 0 but objects.actuators holds 1 records");
    edit(
        "a missile more", [](auto& d) { d["objects"]["missiles"].push_back(d["objects"]["missiles"][0]); },
        "header n_records[14] is 1 but objects.missiles holds 2 records");
    cases.expect_each_refused();

    // Categories 11 to 13 keep whatever count they hold (within what
    // detection accepts in all).
    ordered_json d = doc;
    d["header"]["n_records"][11] = 5;
    d["header"]["n_records"][13] = 9000;
    const auto got = rebuild(d.dump());
    ASSERT_EQ(got.error, "");
    // The extra counts take no bytes, so the rebuilt file keeps the original size.
    EXPECT_EQ(got.bytes.size(), file.size());
}

// Base64 of `n` zero bytes, n a multiple of 3.
std::string zero_base64(std::size_t n) { return std::string(n / 3 * 4, 'A'); }

// Edits a user may make by hand that the file format cannot carry: each would
// make a file that reads back as another document, so each is refused.
TEST_F(EditedDocument, EditsThatWouldReadBackOtherwiseAreRefused) {
    EditTable cases(doc);
    auto edit = [&](auto&&... args) { cases.add(std::forward<decltype(args)>(args)...); };
    // Map 0 is 3 x 2 with one allowed creature type and one floor graphic;
    // map 1 is 1 x 2 and lies 3 bytes after it.
    edit(
        "last tile dropped", [](auto& d) { d["map_bodies"][0]["tiles"].erase(5); },
        "maps[0] gives 6 tiles but map_bodies[0].tiles holds 5 entries");
    // Tiles must number width x height from the descriptor: 3 x 2 = 6.
    edit(
        "a tile more", [](auto& d) { d["map_bodies"][0]["tiles"].push_back(0x20); },
        "maps[0] gives 6 tiles but map_bodies[0].tiles holds 7 entries");
    // Each graphic and creature-type list must have exactly the length its descriptor count gives,
    // in either direction.
    edit(
        "a wall graphic more", [](auto& d) { d["map_bodies"][0]["wall_graphics"].push_back(1); },
        "maps[0] gives 0 wall_graphics but map_bodies[0].wall_graphics holds 1 entries");
    edit(
        "floor graphic dropped", [](auto& d) { d["map_bodies"][0]["floor_graphics"].erase(0); },
        "maps[0] gives 1 floor_graphics but map_bodies[0].floor_graphics holds 0 entries");
    edit(
        "creature type dropped", [](auto& d) { d["map_bodies"][0]["allowed_creature_types"].erase(0); },
        "maps[0] gives 1 allowed_creature_types but map_bodies[0].allowed_creature_types holds 0 entries");
    edit(
        "a door decoration more on map 1",
        [](auto& d) { d["map_bodies"][1]["door_decoration_graphics"].push_back(3); },
        "maps[1] gives 0 door_decoration_graphics but map_bodies[1].door_decoration_graphics holds 1 "
        "entries");
    // The body's own width and height must repeat the descriptor's. Adding a row of tiles to match
    // the new height does not help.
    edit(
        "body width", [](auto& d) { d["map_bodies"][0]["width"] = 2; },
        "maps[0] width is 3 but map_bodies[0].width is 2");
    edit(
        "body height with tiles to match",
        [](auto& d) {
            d["map_bodies"][1]["height"] = 3;
            d["map_bodies"][1]["tiles"].push_back(0x32);
        },
        "maps[1] height is 2 but map_bodies[1].height is 3");
    // Map 0's body covers offsets 0 to 7, so map 1 at offset 4 would put 0x30 and 0x31 over its
    // tiles 0x24 and 0x25.
    edit(
        "map 1 moved over map 0", [](auto& d) { d["maps"][1]["map_offset"] = 4; },
        "map 1 body (offset 4, len 2) overwrites map 0 body (offset 0, len 8) with other bytes");
    const std::string unread = "the rebuilt file would not be read as a dungeon file: ";
    // The header claims 44 header bytes, plus 65535 map data bytes, plus 2 bytes per text word and
    // per object-list entry: 44 + 65535 + 2 + 4 = 65585.
    edit(
        "map_data_size beyond the file", [](auto& d) { d["header"]["map_data_size"] = 65535; },
        unread +
            "header map_data_size 65535, text_data_size 1 and obj_list_size 2 claim at least 65585 bytes, "
            "but the file is 121 bytes");
    // The fixture's one actuator and one missile plus 9999 make 10001, one more than detection
    // accepts.
    edit(
        "more records than detection accepts", [](auto& d) { d["header"]["n_records"][13] = 9999; },
        unread +
            "header n_records add up to 10001, but a dungeon file is read only with at most 10000 records");
    // An empty map list is consistent within the document, but detection would not read the
    // resulting file.
    edit(
        "no maps",
        [](auto& d) {
            d["header"]["n_maps"] = 0;
            d["maps"] = ordered_json::array();
            d["map_bodies"] = ordered_json::array();
            d["columns"] = ordered_json::array();
        },
        unread + "header n_maps is 0, but a dungeon file is read only with 1 to 128 maps");
    edit(
        "big-endian header that also reads little-endian",
        [](auto& d) {
            // With map_data_size 0 and a 3000-byte zero block, the big-endian header is also
            // plausible as little-endian. Detection tries little-endian first, so the file would
            // come back in the other order.
            d["byte_order"] = "Big";
            d["header"]["map_data_size"] = 0;
            d["tile_block_seed"] = zero_base64(3000);
        },
        unread +
            "its header also reads as a plausible little-endian header, and little-endian is tried first");
    cases.expect_each_refused();
}

// Reads a rebuilt file as the export does: detected, parsed, documented.
DungeonDump read_back(const Bytes& file) {
    auto text = vek_convert::dungeon_to_json(file);
    if (!text) throw std::runtime_error(text.error().message());
    auto doc = DungeonDump::from_json(*text);
    if (!doc) throw std::runtime_error(doc.error().message());
    return *doc;
}

TEST_F(EditedDocument, EditsTheFormatCarriesReadBackAsWritten) {
    std::vector<std::pair<std::string, ordered_json>> cases;
    // Each case is an edit the file can carry. Reading the rebuilt file back through the export
    // must give the edited document.
    auto edit = [&](std::string name, auto change) {
        ordered_json d = doc;
        change(d);
        cases.emplace_back(std::move(name), std::move(d));
    };
    edit("a tile changed", [](auto& d) { d["map_bodies"][1]["tiles"][1] = 0x01; });
    edit("a wall graphic added with its count", [](auto& d) {
        // Adding one to num_graphs_word raises the descriptor's wall graphic count by one, so the
        // body may hold one more wall graphic.
        d["maps"][0]["num_graphs_word"] = d["maps"][0]["num_graphs_word"].template get<int>() + 1;
        d["map_bodies"][0]["wall_graphics"].push_back(7);
    });
    edit("map 1 sharing bytes that agree", [](auto& d) {
        // Map 1 moved onto bytes 4 and 5 of map 0's body, with the tiles already there, is an
        // overlap that agrees and is allowed.
        d["maps"][1]["map_offset"] = 4;
        d["map_bodies"][1]["tiles"] = {0x24, 0x25};
    });
    edit("big-endian", [](auto& d) { d["byte_order"] = "Big"; });
    for (const auto& [name, document] : cases) {
        SCOPED_TRACE(name);
        const auto got = rebuild(document.dump(2));
        ASSERT_EQ(got.error, "");
        auto written = DungeonDump::from_json(document.dump());
        ASSERT_TRUE(written);
        auto back = read_back(got.bytes);
        // The seed is the block as it was; the rebuilt block carries the edits.
        back.tile_block_seed = written->tile_block_seed;
        EXPECT_EQ(back, *written);
    }
}

TEST(LosslessDocument, TooManyMapsForDetectionAreRefused) {
    fx::DungeonBuilder b;
    // Map 129 is one more than detection accepts. text_of still parses the file in a stated order,
    // but rebuilding refuses it.
    for (int i = 0; i < 129; ++i)
        b.add(fx::make_map(1, 1));
    const Bytes file = b.build(fx::Order::Little);
    const auto got = rebuild(text_of(file, fx::Order::Little));
    EXPECT_EQ(got.error,
              "error: the rebuilt file would not be read as a dungeon file: header n_maps is 129, but "
              "a dungeon file is read only with 1 to 128 maps");
}

// Of several later bodies over an earlier one, the one that brings other bytes is named.
TEST(LosslessDocument, OverwriteNamesTheBodyThatChangesBytes) {
    fx::DungeonBuilder b;
    b.add(fx::make_map(2, 2, {0x20, 0x21, 0x22, 0x23}));
    b.add(fx::make_map(1, 1, {0x20}));
    b.add(fx::make_map(1, 1, {0x23}));
    b.maps[0].map_offset = 0;
    b.maps[1].map_offset = 0;
    b.maps[2].map_offset = 3;
    auto doc = ordered_json::parse(text_of(b.build(fx::Order::Little), fx::Order::Little));
    // Maps 0 and 1 both start at 0, and map 2's tile 0x23 at offset 3 matches map 0's last tile.
    // Only map 1's edited tile differs, so map 1 alone is named.
    doc["map_bodies"][1]["tiles"][0] = 7;
    EXPECT_EQ(rebuild(doc.dump()).error,
              "error: map 1 body (offset 0, len 1) overwrites map 0 body (offset 0, len 4) with other bytes");
}

// Input quoted in an error text is escaped and bounded, whichever text quotes it.
TEST_F(EditedDocument, HostileStringsAreEscapedAndCutInErrors) {
    const std::string hostile = "\x1b[2J\x07\n\x7f\xc2\x85\xe2\x80\xae";
    const std::string shown = "\\u{1b}[2J\\u{7}\\n\\u{7f}\\u{85}\\u{202e}";
    struct Hostile {
        std::string name;
        ordered_json document;
        std::string fragment;
    };
    std::vector<Hostile> cases;
    auto edit = [&](std::string name, auto change, std::string fragment) {
        ordered_json d = doc;
        change(d);
        cases.push_back({std::move(name), std::move(d), std::move(fragment)});
    };
    edit(
        "format", [&](auto& d) { d["format"] = hostile; }, "wrong format tag: \"" + shown + "\"");
    edit(
        "byte_order as a string", [&](auto& d) { d["byte_order"] = hostile; },
        "unknown variant `" + shown + "`, expected `Little` or `Big` at line ");
    edit(
        "byte_order as an object",
        [&](auto& d) {
            d["byte_order"] = {{hostile, nullptr}};
        },
        "unknown variant `" + shown + "`, expected `Little` or `Big` at line ");
    edit(
        "schema_version as a string", [&](auto& d) { d["schema_version"] = hostile; },
        "invalid type: string \"" + shown + "\", expected u32 at line ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = rebuild(c.document.dump());
        EXPECT_EQ(got.error.rfind("error: " + c.fragment, 0), 0u) << got.error;
        // None of the raw control bytes may appear in the error text.
        for (const char raw : {'\x1b', '\x07', '\n', '\x7f'})
            EXPECT_EQ(got.error.find(raw), std::string::npos) << got.error;
    }

    // A value of 8 << 20 = 8388608 bytes must be cut so the error stays under 600 characters, and
    // the cut reports the full length.
    const std::string huge(8u << 20, 'v');
    for (const char* key : {"format", "byte_order", "schema_version"}) {
        SCOPED_TRACE(key);
        ordered_json d = doc;
        d[key] = huge;
        const auto got = rebuild(d.dump());
        EXPECT_LT(got.error.size(), 600u);
        EXPECT_NE(got.error.find("...[cut: 8388608 bytes in all]"), std::string::npos) << got.error;
    }
}

// The rebuild's checks of the block start and of the map bodies, on documents
// built in memory: the limit on the block start and bodies that end exactly
// at, or one byte past, the end of the seed.
TEST(LosslessDocument, BlockStartLimitAndSeedBounds) {
    DungeonDump doc;
    doc.format = "vek-dungeon";
    doc.schema_version = 1;
    doc.header.text_data_size = 65535;
    doc.header.obj_list_size = 65535;
    doc.header.n_records.fill(65535);
    // 44 + 2 * 65535 * 2 + 65535 * 78 = 5373914; maps of width 32 add 80
    // bytes each, a map of width w 16 + 2w.
    vek_dungeon::Map wide;
    wide.map_size_word = 31 << 6;
    // 142541 wide maps add 142541 x 80 = 11403280 bytes, which brings the block start to 16777194.
    doc.maps.assign(142541, wide);
    vek_dungeon::Map narrow;
    narrow.map_size_word = 2 << 6; // width 3: 22 bytes, block start 16777216
    doc.maps.push_back(narrow);
    doc.map_bodies.resize(doc.maps.size());
    auto at_limit = doc.reconstruct();
    ASSERT_FALSE(at_limit);
    // A block start of exactly 16777216 is allowed, so the rebuild continues and fails later on
    // header counts that do not match the lists.
    EXPECT_EQ(at_limit.error().kind(), JsonError::Kind::HeaderMismatch) << at_limit.error().message();
    // A width of 4 makes that map 24 bytes, 2 more, so the block start becomes 16777218 and passes
    // the limit.
    doc.maps.back().map_size_word = 3 << 6; // width 4: block start 16777218
    auto beyond = doc.reconstruct();
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().message(), "block_start too large: 16777218 exceeds limit 16777216");

    DungeonDump small;
    small.format = "vek-dungeon";
    small.schema_version = 1;
    small.header.n_maps = 1;
    vek_dungeon::Map m;
    m.map_offset = 10;
    // Nine in both the width and the height field gives 10 x 10.
    m.map_size_word = (9 << 11) | (9 << 6);
    small.maps = {m};
    small.columns.words.assign(10, 0);
    small.map_bodies.resize(1);
    small.map_bodies[0].width = 10;
    small.map_bodies[0].height = 10;
    small.map_bodies[0].tiles.assign(100, 0x42);
    small.tile_block_seed = std::string(144, 'A') + "AA=="; // 109 bytes
    // The body needs offsets 10 to 109, which is 110 bytes, one more than the seed holds.
    auto outside = small.reconstruct();
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message(), "map 0 body (offset 10, len 100) exceeds tile block seed (109)");
    small.tile_block_seed = std::string(144, 'A') + "AAA="; // 110 bytes
    auto fits = small.reconstruct();
    ASSERT_TRUE(fits) << fits.error().message();
    // The file is the 44-byte header, one 16-byte descriptor, ten 2-byte column words and the
    // 110-byte block.
    ASSERT_EQ(fits->size(), 44u + 16 + 20 + 110);
    EXPECT_EQ(fits->back(), 0x42);
    // Block byte 9 comes from the zero seed, and byte 10 is the first tile of the body written
    // over it.
    EXPECT_EQ((*fits)[44 + 16 + 20 + 9], 0);
    EXPECT_EQ((*fits)[44 + 16 + 20 + 10], 0x42);
}

TEST(LosslessDocument, ErrorCauses) {
    DungeonDump doc;
    doc.format = "vek-dungeon";
    doc.schema_version = 1;
    doc.tile_block_seed = "*";
    // The base64 failure carries the decoder's own error as its cause.
    auto err = doc.reconstruct();
    ASSERT_FALSE(err);
    ASSERT_NE(err.error().cause(), nullptr);
    EXPECT_EQ(err.error().cause()->message(), "Invalid symbol 42, offset 0.");
    doc.format = "x";
    // With the format tag also wrong, the tag error is reported first, and it has no cause.
    err = doc.reconstruct();
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().cause(), nullptr);
}

} // namespace
