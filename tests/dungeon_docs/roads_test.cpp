/*
 * Checks how a dungeon.dat image's byte order is detected, and how the conversion entry points
 * that read such files behave. Test images come from the DungeonBuilder fixture and can be built
 * in either byte order. The `detected` helper turns a failure into nullopt, but first requires the
 * one unrecognized message, so any other error fails the case. The road tests pass the same images
 * to dungeon_to_json, dungeon_skproject_json and dungeon_from_json. They compare the error kind
 * and the exact message text. Table cases run under SCOPED_TRACE, so a failing row reports its
 * name.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/dungeon_detect.h"
#include "support/dungeon_builder.h"

namespace {

namespace fx = vek_fixtures;
using vek_dungeon::ByteOrder;

// Detection failure text, compared word for word here and in the road tests, so any change to the
// wording must change this constant too.
constexpr const char* unrecognized = "unrecognized dungeon.dat: no byte order produced a plausible header";

// A header-only file: no maps or sections behind it, the counts as given.
std::vector<std::uint8_t> header_only(fx::Order order, std::uint8_t n_maps,
                                      std::array<std::uint16_t, 16> n_records = {},
                                      std::uint16_t map_data_size = 0, std::size_t extra_bytes = 0) {
    fx::DungeonBuilder b;
    b.n_maps = n_maps;
    b.n_records = n_records;
    b.map_data_size = map_data_size;
    auto bytes = b.build(order);
    // Zero padding after the built image lets a case hold more bytes than its header claims,
    // without adding any section.
    bytes.resize(bytes.size() + extra_bytes, 0);
    return bytes;
}

// Gives the detected order, or nullopt only after checking that the failure carries exactly the
// unrecognized text and not some other error.
std::optional<ByteOrder> detected(const std::vector<std::uint8_t>& bytes) {
    auto order = vek_convert::detect_dungeon(bytes);
    if (!order) {
        EXPECT_EQ(order.error().message(), unrecognized);
        return std::nullopt;
    }
    return *order;
}

// The rules shown by the table: little-endian wins when both readings pass, the map count must be
// 1 to 128, the record counts may total at most 10000, and the file must hold at least the size
// its header claims.
TEST(DetectDungeon, ChoosesTheFirstPlausibleFittingOrder) {
    std::array<std::uint16_t, 16> max_records{};
    max_records[0] = 10000;
    std::array<std::uint16_t, 16> too_many{};
    // Neither slot alone goes past 10000, but together they make 10001, so the limit applies to
    // the sum of all sixteen counts.
    too_many[3] = 5000;
    too_many[15] = 5001;
    std::array<std::uint16_t, 16> all_max{};
    all_max.fill(0xFFFF);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<ByteOrder> expected;
    };
    // 0x0101 reads the same in both orders, so with 257 extra bytes held, little-endian is tried
    // first and chosen, while 256 bytes is one short; in the big-endian 0x0102 case, the
    // little-endian reading of 513 is more than the 258 bytes held.
    const std::vector<Case> cases = {
        {"empty input", {}, std::nullopt},
        {"43 bytes", std::vector<std::uint8_t>(43, 0x01), std::nullopt},
        {"plausible in both orders", header_only(fx::Order::Big, 1), ByteOrder::Little},
        {"128 maps", header_only(fx::Order::Little, 128), ByteOrder::Little},
        {"no maps", header_only(fx::Order::Little, 0), std::nullopt},
        {"129 maps", header_only(fx::Order::Little, 129), std::nullopt},
        {"255 maps", header_only(fx::Order::Little, 255), std::nullopt},
        {"10000 records", header_only(fx::Order::Little, 1, max_records), ByteOrder::Little},
        {"10001 records", header_only(fx::Order::Little, 1, too_many), std::nullopt},
        {"all counts 65535", header_only(fx::Order::Little, 1, all_max), std::nullopt},
        // 40 records big-endian read as 40 x 256 little-endian.
        {"plausible only big-endian", header_only(fx::Order::Big, 1, {40}), ByteOrder::Big},
        {"claims one byte more than it holds", header_only(fx::Order::Little, 1, {}, 0x0101, 0x0100),
         std::nullopt},
        {"holds exactly what it claims", header_only(fx::Order::Little, 1, {}, 0x0101, 0x0101),
         ByteOrder::Little},
        // Read little-endian this claims 0x0201 bytes, big-endian 0x0102.
        {"fits only big-endian", header_only(fx::Order::Big, 1, {}, 0x0102, 0x0102), ByteOrder::Big},
        {"big-endian sample", fx::sample_dungeon(3).build(fx::Order::Big), ByteOrder::Big},
        {"little-endian sample", fx::sample_dungeon(3).build(fx::Order::Little), ByteOrder::Little},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row must match in full, including nullopt for rejected images.
        EXPECT_EQ(detected(c.bytes), c.expected);
    }
}

// The text and object lists count twice in the claimed size.
TEST(DetectDungeon, ClaimedSizeCountsWordsTwice) {
    fx::DungeonBuilder b;
    b.n_maps = 1;
    b.text_data_size = 3;
    b.obj_list_size = 2;
    b.map_data_size = 7;
    auto bytes = b.build(fx::Order::Little);
    // 44 + 7 + 2 × (3 + 2) − 1 = 60 bytes, one short of the 61 bytes the header claims; pushing
    // one more zero byte reaches the claim.
    bytes.resize(44 + 7 + 2 * 5 - 1, 0);
    EXPECT_EQ(detected(bytes), std::nullopt);
    bytes.push_back(0);
    EXPECT_EQ(detected(bytes), ByteOrder::Little);
}

// Runs the skproject road end to end: success in both byte orders, then three failures, each with
// its own error kind (unrecognized input, a reader error, and an export error).
TEST(DungeonRoads, SkprojectRoad) {
    fx::DungeonBuilder b;
    b.add(fx::make_map(1, 1, {0x10}));
    b.add(fx::weapon(0xFFFE, 0));
    // 0x1400 is category 5, index 0, which is the weapon record added above, so the tile at (0, 0)
    // exports one weapon object.
    b.object_list = std::vector<std::uint16_t>{0x1400};
    for (const auto order : {fx::Order::Little, fx::Order::Big}) {
        auto text = vek_convert::dungeon_skproject_json(b.build(order));
        ASSERT_TRUE(text) << text.error().message();
        EXPECT_NE(text->find("\"type\": \"weapon\""), std::string::npos);
        // The export is a JSON object, so the text ends with its closing brace.
        EXPECT_EQ(text->back(), '}');
    }

    // 43 bytes is one short of the 44-byte header, so detection fails before any parsing.
    const std::vector<std::uint8_t> short_input(43, 0);
    auto err = vek_convert::dungeon_skproject_json(short_input);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().kind(), vek_convert::ConvertError::Kind::UnrecognizedDungeon);
    EXPECT_EQ(err.error().message(), unrecognized);

    // Plausible and fitting, but its one map's body is missing.
    fx::DungeonBuilder no_body;
    // A 2 × 2 map needs a 4-byte body. With place_body false and map_data_size 0, the file still
    // passes detection, but the reader finds an empty tile-data block.
    no_body.add(fx::make_map(2, 2));
    no_body.maps[0].place_body = false;
    no_body.map_data_size = 0;
    err = vek_convert::dungeon_skproject_json(no_body.build(fx::Order::Little));
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().kind(), vek_convert::ConvertError::Kind::DungeonFormat);
    EXPECT_EQ(err.error().message(),
              "map 0: body needs 4 bytes at map_offset=0 but only 0 remain in the tile-data block");

    // The reader accepts 0xFFFF as the tile's list entry but the export rejects it, so the kind is
    // SkprojectDump and not DungeonFormat.
    b.object_list = std::vector<std::uint16_t>{0xFFFF};
    err = vek_convert::dungeon_skproject_json(b.build(fx::Order::Little));
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().kind(), vek_convert::ConvertError::Kind::SkprojectDump);
    EXPECT_EQ(err.error().message(), "dangling tile object at map 0 (0, 0): column entry is FREE or END");
}

// Detection and every check of the file reader, through both roads that read
// a file, in either byte order. The header claims only 50 bytes (no tile-data
// block, two text words, one object id), so each cut below still passes
// detection and reaches the reader.
TEST(DungeonRoads, FileReadingFailuresOnBothRoads) {
    using Road = vek_convert::Result<std::string> (*)(vek_convert::Input);
    using Kind = vek_convert::ConvertError::Kind;
    // Layout in both orders: a 44-byte header, a 16-byte map record, four column words to 68, one
    // object id to 70, two text words to 74, a 4-byte door record to 78, then the 4-tile body to
    // 82. Each cut below stops one byte before one of these ends.
    fx::DungeonBuilder b;
    b.add(fx::make_map(4, 1));
    b.map_data_size = 0;
    b.object_list = std::vector<std::uint16_t>{0xFFFE};
    b.text_words = {0x7FFF, 0x7FFF};
    b.add(fx::door(0xFFFE, 0));
    // Claims three map records but places none, so it passes detection but needs 44 + 3 × 16 = 92
    // bytes against the 44 it holds.
    fx::DungeonBuilder three_maps;
    three_maps.n_maps = 3;
    for (const auto order : {fx::Order::Little, fx::Order::Big}) {
        fx::Layout l;
        const auto full = b.build(order, &l);
        ASSERT_EQ(l.columns_start, 60u);
        ASSERT_EQ(l.tile_block_start, 78u);
        ASSERT_EQ(full.size(), 82u);
        auto cut = [&full](std::size_t n) {
            return std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        };
        struct Case {
            std::vector<std::uint8_t> input;
            Kind kind;
            std::string message;
        };
        const std::vector<Case> cases = {
            {{}, Kind::UnrecognizedDungeon, unrecognized},
            {cut(43), Kind::UnrecognizedDungeon, unrecognized},
            {three_maps.build(order), Kind::DungeonFormat,
             "Dungeon::parse: file too short for 3 map records (need 92 bytes, have 44)"},
            {cut(66), Kind::DungeonFormat,
             "dungeon.dat truncated: columns array ends at 68 but file is 66 bytes"},
            {cut(69), Kind::DungeonFormat,
             "dungeon.dat truncated: object list ends at 70 but file is 69 bytes"},
            {cut(73), Kind::DungeonFormat,
             "dungeon.dat truncated: text data section ends at 74 but file is 73 bytes"},
            {cut(77), Kind::DungeonFormat,
             "dungeon.dat truncated: per-type records block ends at 78 but file is 77 bytes"},
            {cut(81), Kind::DungeonFormat,
             "map 0: body needs 4 bytes at map_offset=0 but only 3 remain in the tile-data block"},
        };
        // Both roads must give the same kind and text for every case, so no check in the reader
        // can differ between them.
        for (const Road road :
             {Road{vek_convert::dungeon_to_json}, Road{vek_convert::dungeon_skproject_json}}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(c.message);
                auto got = road(c.input);
                ASSERT_FALSE(got);
                EXPECT_EQ(got.error().kind(), c.kind);
                EXPECT_EQ(got.error().message(), c.message);
            }
        }
    }
}

// dungeon_from_json reads text made by dungeon_to_json. Trailing whitespace is accepted, other
// trailing text is a JsonText error, and a changed format tag is a DungeonDocument error.
TEST(DungeonRoads, FromJsonSortsReaderAndDocumentErrors) {
    const auto file = fx::sample_dungeon(1).build(fx::Order::Little);
    auto text = vek_convert::dungeon_to_json(file);
    ASSERT_TRUE(text);
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };

    // CR, LF, tab and space after the document are all skipped, and the rebuilt file must equal
    // the original byte for byte.
    auto back = vek_convert::dungeon_from_json(bytes(*text + "\r\n\t "));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, file);

    auto trailing = vek_convert::dungeon_from_json(bytes(*text + "\n}"));
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error().kind(), vek_convert::ConvertError::Kind::JsonText);
    EXPECT_NE(trailing.error().message().find("trailing characters"), std::string::npos);

    std::string wrong = *text;
    // 11 is the length of "vek-dungeon". Only one letter changes case, which is enough to be
    // rejected, so the tag comparison is case-sensitive.
    wrong.replace(wrong.find("vek-dungeon"), 11, "vek-Dungeon");
    auto tag = vek_convert::dungeon_from_json(bytes(wrong));
    ASSERT_FALSE(tag);
    EXPECT_EQ(tag.error().kind(), vek_convert::ConvertError::Kind::DungeonDocument);
    EXPECT_EQ(tag.error().message(), "wrong format tag: \"vek-Dungeon\"");
}

} // namespace
