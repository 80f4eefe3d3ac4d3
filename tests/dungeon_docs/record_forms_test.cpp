/*
 * Tests the JSON reading and writing of dungeon records. Each record reads from either an object
 * keyed by field name or a positional array, and always writes back as a pretty-printed object.
 * Bad input must fail with a message that contains a known fragment. read_error reduces a parse
 * result to "ok" or its error text, and check_cases runs a table of such inputs through it for one
 * record type.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dungeon/json/forms.h"
#include "dungeon/records/object_tables.h"
#include "support/json/record.h"

namespace {

using vek_dungeon::Creature;
using vek_dungeon::Door;
using vek_dungeon::Missile;
using vek_dungeon::ObjectTables;

// The reader's text for `json`, or "ok".
template <class T> std::string read_error(const std::string& json) {
    // The result is tested for truth and, on failure, its error() supplies the message, so one
    // string carries both the pass and the fail outcome.
    auto got = vek::json::from_text<T>(json);
    return got ? "ok" : got.error().message();
}

// One table row: input text and either "ok" or a piece of the expected message.
struct FormCase {
    std::string json;
    std::string expected; // "ok", or a fragment of the error
};

// An "ok" row must match exactly, while an error row only needs its fragment somewhere in the
// message, so wording around the fragment may change.
template <class T> void check_cases(const std::vector<FormCase>& cases) {
    for (const auto& c : cases) {
        // Tags any failure with the input text, since one test checks many rows.
        SCOPED_TRACE(c.json);
        const std::string got = read_error<T>(c.json);
        if (c.expected == "ok") {
            EXPECT_EQ(got, "ok");
        } else {
            EXPECT_NE(got.find(c.expected), std::string::npos) << got;
        }
    }
}

TEST(RecordForms, DoorObjectAndArrayForms) {
    // Field order, whitespace and unknown keys do not matter; the unknown key "x" may even repeat
    // with nested values, unlike a known field (see the duplicate row below). The escaped key must
    // match after JSON unescaping.
    for (const char* text : {R"({"attributes": 7, "next_oid": 12})", "[12, 7]", " [ 12 ,7 ] ",
                             R"({"next_oid": 12, "x": {"y": [1, 2.5, null]}, "attributes": 7, "x": "again"})",
                             R"({"next\u005foid": 12, "attributes": 7})"}) {
        SCOPED_TRACE(text);
        auto door = vek::json::from_text<Door>(text);
        ASSERT_TRUE(door) << door.error().message();
        EXPECT_EQ(*door, (Door{12, 7}));
        // Whatever form was read, the writer emits the object form with two-space indent and
        // fields in declaration order.
        EXPECT_EQ(vek::json::to_text(*door), "{\n  \"next_oid\": 12,\n  \"attributes\": 7\n}");
    }
    // Field names are case-sensitive, arrays must have exactly two elements, and attributes
    // accepts only plain non-negative integers up to 65535; -0, 7.0, 7e0 and integers past the
    // 64-bit range count as the wrong type rather than out of range.
    check_cases<Door>({
        {R"({"next_oid": 12, "next_oid": 12, "attributes": 7})", "duplicate field `next_oid`"},
        {"{}", "missing field `next_oid`"},
        {R"({"next_oid": 1})", "missing field `attributes`"},
        {R"({"Next_oid": 1, "attributes": 2})", "missing field `next_oid`"},
        {"[]", "invalid length 0, expected struct Door with 2 elements"},
        {"[12]", "invalid length 1, expected struct Door with 2 elements"},
        {"[12, 7, 0]", "trailing characters"},
        {"[12, 7,]", "trailing comma"},
        {"12", "expected struct Door"},
        {R"("12")", "expected struct Door"},
        {"true", "expected struct Door"},
        {"null", "expected struct Door"},
        {"", "EOF"},
        {"[12, 65535]", "ok"},
        {"[12, 65536]", "invalid value"},
        {"[12, -1]", "invalid value"},
        {"[12, -0]", "invalid type"},
        {"[12, 7.0]", "invalid type"},
        {"[12, 7e0]", "invalid type"},
        {"[12, 18446744073709551616]", "invalid type"},
        {R"([12, "7"])", "invalid type"},
        {"[12, null]", "invalid type"},
    });
}

TEST(RecordForms, SingleByteFields) {
    // range_remaining and damage_remaining are single bytes, so 255 passes and 256 fails in either
    // position.
    check_cases<Missile>({
        {R"({"next_oid": 1, "projectile_object": 2, "range_remaining": 255, "damage_remaining": 255,
             "event_index": 3})",
         "ok"},
        {"[1, 2, 256, 0, 3]", "invalid value: integer `256`, expected u8"},
        {"[1, 2, 0, 256, 3]", "invalid value: integer `256`, expected u8"},
        {"[1, 2, 0, 0]", "invalid length 4, expected struct Missile with 5 elements"},
    });
    // In the array form, positions three and four take at most 255 and position five at most
    // 65535. The object row omits hp and dir_flags, and the message must name hp.
    check_cases<Creature>({
        {"[1, 2, 255, 255, 65535, 0, 0, 0, 0]", "ok"},
        {"[1, 2, 256, 0, 0, 0, 0, 0, 0]", "invalid value"},
        {"[1, 2, 0, 256, 0, 0, 0, 0, 0]", "invalid value"},
        {"[1, 2, 0, 0, 65536, 0, 0, 0, 0]", "invalid value"},
        {"[1, 2, 0, 0, 0, 0, 0, 0]", "invalid length 8, expected struct Creature with 9 elements"},
        {R"({"next_oid": 1, "next_possession_oid": 2, "creature_type": 3, "internal_id": 4, "anim_seq": 5,
             "anim_frame": 6, "trigger_loc": 7})",
         "missing field `hp`"},
    });
}

TEST(RecordForms, ObjectTables) {
    // ordered_json keeps the writer's key order, so the check below fixes both which thirteen
    // lists appear and their order.
    const ObjectTables empty;
    const std::string text = vek::json::to_text(empty);
    const auto j = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) {
        keys.push_back(k);
        EXPECT_EQ(v, nlohmann::ordered_json::array()) << k;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"doors", "teleporters", "texts", "actuators", "creatures",
                                              "weapons", "clothes", "scrolls", "potions", "chests", "misc",
                                              "missiles", "clouds"}));
    auto back = vek::json::from_text<ObjectTables>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, empty);

    // Dropping a key, or renaming it to a different case, must both be reported as a missing
    // field.
    auto without_clouds = j;
    without_clouds.erase("clouds");
    auto capital_doors = j;
    capital_doors.erase("doors");
    capital_doors["Doors"] = nlohmann::ordered_json::array();
    // The array form of ObjectTables needs all thirteen lists in order, and an object where a list
    // belongs is a type error.
    check_cases<ObjectTables>({
        {without_clouds.dump(), "missing field `clouds`"},
        {capital_doors.dump(), "missing field `doors`"},
        {"[[], [], [], [], [], [], [], [], [], [], [], []]",
         "invalid length 12, expected struct ObjectTables with 13 elements"},
        {"[[], [], [], [], [], [], [], [], [], [], [], [], []]", "ok"},
        {R"([[], [], [], [], {"x": 1}, [], [], [], [], [], [], [], []])", "invalid type"},
    });

    // A list may mix object and array forms.
    auto mixed = j;
    // Each list element chooses its own form independently.
    mixed["creatures"] = nlohmann::ordered_json::parse(
        R"([{"next_oid": 1, "next_possession_oid": 2, "creature_type": 3, "internal_id": 4, "hp": 5,
             "anim_seq": 6, "anim_frame": 7, "trigger_loc": 8, "dir_flags": 9},
            [10, 11, 12, 13, 14, 15, 16, 17, 18]])");
    auto tables = vek::json::from_text<ObjectTables>(mixed.dump());
    ASSERT_TRUE(tables) << tables.error().message();
    ASSERT_EQ(tables->creatures.size(), 2u);
    EXPECT_EQ(tables->creatures[0], (Creature{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(tables->creatures[1], (Creature{10, 11, 12, 13, 14, 15, 16, 17, 18}));
}

// Every record type, written and read back, gives the same value and the
// same text.
TEST(RecordForms, WriteThenReadIsIdentity) {
    // Fills three records per list with varied values so every field is exercised. v wraps at
    // 2^16, so starting from 1 the first value is 1*7919+13 = 7932.
    ObjectTables t;
    std::uint16_t v = 1;
    auto next = [&v] { return v = static_cast<std::uint16_t>(v * 7919 + 13); };
    ObjectTables::lists(t, [&](std::string_view, vek_dungeon::Category, auto& list) {
        for (int i = 0; i < 3; ++i) {
            typename std::remove_reference_t<decltype(list)>::value_type record{};
            std::remove_reference_t<decltype(record)>::fields(record, [&](std::string_view, auto& field) {
                // Casting to the field's type keeps the low bits, so one-byte fields stay within
                // 0..255 and cannot trip range checks.
                field = static_cast<std::remove_reference_t<decltype(field)>>(next());
            });
            list.push_back(record);
        }
    });
    const std::string text = vek::json::to_text(t);
    auto back = vek::json::from_text<ObjectTables>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, t);
    EXPECT_EQ(vek::json::to_text(*back), text);
    // The writer's layout must match nlohmann's dump with indent 2 exactly.
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2), text);
}

TEST(RecordForms, CoreWordListsAreBareArrays) {
    // Word lists like Columns write as a bare array, not wrapped in an object.
    vek_dungeon::Columns columns{{0, 3, 65535}};
    std::string out;
    vek::json::Writer w(out);
    vek_dungeon::json::write_json(w, columns);
    EXPECT_EQ(out, "[\n  0,\n  3,\n  65535\n]");
    vek::json::Reader r("[1, 2]");
    auto list = vek_dungeon::json::read_json<vek_dungeon::ObjectList>(r);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries, (std::vector<std::uint16_t>{1, 2}));
    // A list of 16-bit words rejects 65536.
    vek::json::Reader bad("[65536]");
    EXPECT_FALSE(vek_dungeon::json::read_json<vek_dungeon::TextDatabase>(bad));

    // A Tile holds at most 255, while an Oid reads 65534 and writes 0xFFFF as the plain number
    // 65535.
    vek::json::Reader tile("255"), big_tile("256"), id("65534");
    EXPECT_EQ(vek_dungeon::json::read_json<vek_dungeon::Tile>(tile).value(), vek_dungeon::Tile{255});
    EXPECT_FALSE(vek_dungeon::json::read_json<vek_dungeon::Tile>(big_tile));
    EXPECT_EQ(vek_dungeon::json::read_json<vek_dungeon::Oid>(id).value(), vek_dungeon::Oid{0xFFFE});
    std::string oid_text;
    vek::json::Writer ow(oid_text);
    vek_dungeon::json::write_json(ow, vek_dungeon::Oid{0xFFFF});
    EXPECT_EQ(oid_text, "65535");
}

} // namespace
