/*
 * Tests map bodies and the packed text database. A map body is parsed from a byte span and a map
 * descriptor: its tiles are read column by column, then its four lists, and it writes back to the
 * same bytes. When the span is too short, the error reports the bytes needed and the bytes
 * remaining. The text tests feed word vectors to text_at and compare the decoded string, and parse
 * is checked for reading words in either byte order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/body.h"
#include "dungeon/text_database.h"
#include "support/dungeon_builder.h"

namespace {

using vek_dungeon::ByteOrder;
using vek_dungeon::Map;
using vek_dungeon::MapBody;
using vek_dungeon::TextDatabase;
using Bytes = std::vector<std::uint8_t>;

// Copies the size words and w12 from a built map and fixes map_offset at 0x123, which is why the
// overflow messages show map_offset=291.
Map descriptor_of(const vek_fixtures::BuiltMap& m) {
    Map d;
    d.map_size_word = m.map_size_word;
    d.num_graphs_word = m.num_graphs_word;
    d.w12 = m.w12;
    d.map_offset = 0x123;
    return d;
}

TEST(MapBody, ReadsTilesColumnByColumnThenTheLists) {
    // Tiles are stored column by column at index x * height + y, so tile_at(1, 0) is index 2
    // (0x10) and tile_at(2, 1) is index 5 (0x21).
    auto m = vek_fixtures::make_map(3, 2, {0x00, 0x01, 0x10, 0x11, 0x20, 0x21});
    m.with_lists({7}, {8, 9}, {10, 11, 12}, {13, 14, 15, 16});
    Bytes bytes = m.body();
    bytes.push_back(0xEE); // bytes after the body are ignored
    auto body = MapBody::parse(bytes, descriptor_of(m), 0);
    ASSERT_TRUE(body) << body.error().message();
    EXPECT_EQ(body->width, 3);
    EXPECT_EQ(body->height, 2);
    EXPECT_EQ(body->tile_at(1, 0).value, 0x10);
    EXPECT_EQ(body->tile_at(2, 1).value, 0x21);
    EXPECT_EQ(body->allowed_creature_types, Bytes{7});
    EXPECT_EQ(body->wall_graphics, (Bytes{8, 9}));
    EXPECT_EQ(body->floor_graphics, (Bytes{10, 11, 12}));
    EXPECT_EQ(body->door_decoration_graphics, (Bytes{13, 14, 15, 16}));
    EXPECT_EQ(body->to_bytes(), m.body());
    EXPECT_EQ(body->encoded_size(), m.body_size());
}

TEST(MapBody, TooFewBytesOverflow) {
    struct Case {
        vek_fixtures::BuiltMap map;
        std::size_t given;
        bool fits;
    };
    // A 32 x 32 map with four lists of 15 needs 1024 + 60 = 1084 bytes, so 1083 is the longest
    // span that overflows; a 1 x 1 map with no lists needs one byte.
    auto full = vek_fixtures::make_map(32, 32);
    full.with_lists(Bytes(15, 1), Bytes(15, 2), Bytes(15, 3), Bytes(15, 4));
    const Case cases[] = {
        {vek_fixtures::make_map(1, 1), 0, false},
        {vek_fixtures::make_map(1, 1), 1, true},
        {full, 1083, false},
        {full, 1084, true},
        {full, 1085, true},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.given, 0x33);
        auto body = MapBody::parse(bytes, descriptor_of(c.map), 4);
        EXPECT_EQ(body.has_value(), c.fits) << c.given;
        if (body) continue;
        EXPECT_EQ(body.error().kind(), vek_dungeon::Error::Kind::MapBodyOverflow);
        EXPECT_EQ(body.error().needed(), c.map.body_size());
        // The whole span given to parse counts as remaining, so remaining equals the given length.
        EXPECT_EQ(body.error().remaining(), c.given);
        EXPECT_EQ(body.error().message(), "map 4: body needs " + std::to_string(c.map.body_size()) +
                                              " bytes at map_offset=291 but only " + std::to_string(c.given) +
                                              " remain in the tile-data block");
    }
}

TEST(MapBody, WritesListsWithTheirOwnLengths) {
    // to_bytes writes the tiles and then each list at its own length; width is not used, and empty
    // lists add no bytes.
    MapBody body;
    body.width = 9; // not consulted
    body.tiles = {1, 2};
    body.door_decoration_graphics = {3};
    EXPECT_EQ(body.to_bytes(), (Bytes{1, 2, 3}));
}

TEST(TextDatabase, DecodesPackedTexts) {
    struct Case {
        std::vector<std::uint16_t> words;
        std::uint16_t start;
        bool second_table;
        std::optional<std::string> text;
    };
    // As the comments below show, each word holds three 5-bit codes read from the high bits down,
    // and 0x8421 decodes like 0x0421, so bit 15 is ignored. start is a word index: a start past
    // the last word, or an empty database, gives nullopt. A text that runs out of words ends
    // there, as with {0x0000, 0x0421} read from word 1. second_table picks which string table is
    // used after escape code 30.
    const std::vector<Case> cases = {
        {{0x1CE4, 0xFC00}, 0, false, "HHE"},
        {{0x7FFF}, 0, false, ""},
        {{0x03BE}, 0, false, "A6"},             // escape 29 then code 30: a digit
        {{0x001E, 0x0BFF}, 0, false, "AATHE "}, // escape 30 in the third position takes the next word's code
        {{0x001E, 0x0BFF}, 0, true, "AA "},
        {{0x001D}, 0, false, "AA"},              // a last escape is dropped
        {{0x6B7C}, 0, false, " .\n"},            // codes 26, 27, 28
        {{0x03A0 | 23, 0x7C00}, 0, false, "Ax"}, // escape 29 with code 23
        {{0x03C7, 0x7C00}, 0, true, "A'"},       // string table entry 7
        {{0x03C5, 0x7C00}, 0, false, "A"},       // an empty string table entry
        {{0x0000, 0x0421}, 1, false, "BBB"},
        {{0x0421}, 1, false, std::nullopt},
        {{}, 0, false, std::nullopt},
        {{0x8421}, 0, false, "BBB"}, // bit 15 is not a code
    };
    for (const Case& c : cases) {
        const TextDatabase db{c.words};
        EXPECT_EQ(db.text_at(c.start, c.second_table), c.text) << c.words.size() << " words from " << c.start;
    }
}

TEST(TextDatabase, WordsInEitherOrderWhateverTheCount) {
    const Bytes seven = {1, 2, 3, 4, 5, 6, 7};
    // Seven bytes give three words because the odd last byte is dropped, and to_bytes writes back
    // only the six bytes that were read.
    auto le = TextDatabase::parse(seven, 100, ByteOrder::Little);
    ASSERT_TRUE(le);
    EXPECT_EQ(le->words, (std::vector<std::uint16_t>{0x0201, 0x0403, 0x0605}));
    EXPECT_EQ(le->to_bytes(ByteOrder::Little), (Bytes{1, 2, 3, 4, 5, 6}));
    // This overload takes a bool in place of a ByteOrder; true yields big-endian words.
    auto be = TextDatabase::parse(seven, 0, true);
    EXPECT_EQ(be->words, (std::vector<std::uint16_t>{0x0102, 0x0304, 0x0506}));
}

} // namespace
