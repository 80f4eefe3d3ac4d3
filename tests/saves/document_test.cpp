/*
 * Checks that a save file survives the trip to its JSON document and back byte for byte, and pins
 * the exact texts of the errors the converter and the document reader report. Saves come from the
 * fixture builder and pass through vek_convert, either as the full document or as the info form
 * from save_info_json. Edit tests copy a parsed document, change one member, rebuild it through
 * saves_test::rebuild, and compare the result with a builder given the same change, or with the
 * untouched file when the member never reaches the file. SaveDump::from_json is called directly
 * where only reading is under test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "doc_support.h"
#include "saves/json/save_dump.h"
#include "saves/sksave.h"
#include "support/base64.h"

namespace {

namespace fx = vek_fixtures;
using saves_test::Bytes;
using saves_test::ordered_json;
using saves_test::rebuild;
using vek_saves::json::SaveDump;

// The releases the looped tests cover; release-specific details such as where a champion's stats
// sit come from fx::champion_places rather than being hard-coded here.
constexpr fx::Release releases[] = {fx::Release::DosRetail, fx::Release::MacRetail, fx::Release::DosBeta};

// b64 and unb64 convert between the byte form the builder uses and the base64 strings a document
// holds.
std::string b64(const Bytes& bytes) { return vek::base64::encode(bytes); }
// value() assumes the string decodes; it is used only on strings the converter itself wrote.
Bytes unb64(const ordered_json& j) { return vek::base64::decode(j.get<std::string>()).value(); }

// Save to document to save is byte-exact, and the document is written as an
// independent writer writes the same values.
TEST(SaveDocument, RoundTripIsExact) {
    // Three releases times ten seeds gives thirty distinct saves.
    for (const auto r : releases) {
        for (std::uint32_t seed = 0; seed < 10; ++seed) {
            SCOPED_TRACE(seed);
            const Bytes file = fx::sample_save(r, seed).build();
            auto text = vek_convert::save_to_json(file);
            ASSERT_TRUE(text) << text.error().message();
            // Parsing and redumping with indent 2 must reproduce the text exactly, so the
            // converter's output matches nlohmann's own pretty printer in spacing and, because
            // ordered_json keeps insertion order, in key order.
            EXPECT_EQ(ordered_json::parse(*text).dump(2), *text);
            auto back = vek_convert::save_from_json(saves_test::as_bytes(*text));
            ASSERT_TRUE(back) << back.error().message();
            // Byte equality with the builder's output, not just a successful rebuild.
            EXPECT_EQ(*back, file);
            auto doc = SaveDump::from_json(*text);
            ASSERT_TRUE(doc);
            // A third writer, SaveDump's own pretty printer, must produce the same text from the
            // same values.
            EXPECT_EQ(doc->to_pretty_json().value(), *text);
        }
    }
}

TEST(SaveDocument, TheThreeFormsAndTheirMembers) {
    const auto b = fx::sample_save(fx::Release::MacRetail, 2);
    const Bytes file = b.build();
    // value() assumes the info conversion succeeds for a well-formed built save.
    const auto info = ordered_json::parse(vek_convert::save_info_json(file).value());
    const auto full = saves_test::document_of(file);
    // ordered_json yields items in insertion order, so this list checks the order of the top-level
    // members as well as their presence.
    std::vector<std::string> keys;
    for (const auto& [k, v] : full.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "schema_version", "variant", "header",
                                              "dungeon_state", "gameplay", "raw"}));
    // The info form drops the raw parts and the record stream but keeps gameplay identical to the
    // full form.
    EXPECT_FALSE(info.contains("raw"));
    EXPECT_FALSE(info.contains("record_stream"));
    EXPECT_EQ(info["format"], "vek-save");
    EXPECT_EQ(info["schema_version"], 1);
    EXPECT_EQ(info["variant"], "MacRetail");
    EXPECT_EQ(info["header"]["save_name"], "BUILT SAVE");
    EXPECT_EQ(info["gameplay"], full["gameplay"]);
    // A full document built from a sample carries "bitstream" and not "bitstream_pad"; a document
    // holding only the pad is refused in RebuildErrorTexts.
    EXPECT_FALSE(full["raw"].contains("bitstream_pad"));
    EXPECT_EQ(unb64(full["raw"]["bitstream"]), b.bit_stream());
    EXPECT_EQ(full["raw"]["flush_byte"], b.flush_byte);
    // These sizes are the same ones RebuildErrorTexts enforces: 16 record arrays, 34 name bytes
    // and 64 global words; 27 counts the members of the savegamebuffer object.
    EXPECT_EQ(full["raw"]["raw_record_arrays"].size(), 16u);
    EXPECT_EQ(unb64(full["header"]["save_name_raw"]).size(), 34u);
    EXPECT_EQ(full["gameplay"]["global_words"].size(), 64u);
    EXPECT_EQ(full["gameplay"]["savegamebuffer"].size(), 27u);
    EXPECT_EQ(full["gameplay"]["champions"].size(), b.champions.size());
    EXPECT_EQ(full["gameplay"]["timers"].size(), b.timers.size());
    EXPECT_EQ(full["dungeon_state"]["random_seed"], b.dungeon.random_seed);

    // No party and no timers: empty arrays.
    const auto empty = saves_test::document_of(fx::SaveBuilder::for_release(fx::Release::DosRetail).build());
    const std::string text = empty.dump(2);
    // Searching the dumped text checks that empty lists are written as [] rather than null or left
    // out.
    EXPECT_NE(text.find("\"champions\": []"), std::string::npos);
    EXPECT_NE(text.find("\"timers\": []"), std::string::npos);
}

// A name with no terminator within its 34 bytes, or with bytes that are not text, is left out of
// the header; a lone zero shows as an empty name. In every case the raw bytes alone rebuild the
// same file.
TEST(SaveDocument, SaveNameIsShownOnlyWhenItIsText) {
    const struct {
        Bytes raw;
        bool shown;
        std::string name;
    } cases[] = {
        {Bytes(34, 'Z'), false, ""}, {{0}, true, ""}, {{0xFF, 0xFE, 0}, false, ""}, {{'a', 0}, true, "a"}};
    for (const auto& c : cases) {
        auto b = fx::SaveBuilder::for_release(fx::Release::DosRetail);
        // Zeroing first means a short case leaves the rest of the 34 bytes zero; the longest case
        // fills all 34.
        b.save_name_raw.fill(0);
        std::copy(c.raw.begin(), c.raw.end(), b.save_name_raw.begin());
        const Bytes file = b.build();
        const auto doc = saves_test::document_of(file);
        EXPECT_EQ(doc["header"].contains("save_name"), c.shown);
        if (c.shown) {
            EXPECT_EQ(doc["header"]["save_name"], c.name);
        }
        // A failed rebuild returns empty bytes, so it fails here too.
        EXPECT_EQ(rebuild(doc).bytes, file);
    }
}

// Which members reach the file: "save_name", "heroflag", the derived counts of
// "dungeon_state", "format" and "schema_version" do not; a named statistic
// wins over "raw".
TEST(SaveDocument, WhatAnEditChanges) {
    for (const auto r : releases) {
        SCOPED_TRACE(static_cast<int>(r));
        // The sample for seed 1 has one champion, so index 0 exists in every edit below.
        auto b = fx::sample_save(r, 1); // one champion
        const Bytes file = b.build();
        const auto doc = saves_test::document_of(file);
        const auto places = fx::champion_places(r);
        const struct {
            const char* name;
            std::function<void(ordered_json&)> edit;
            std::function<void(fx::SaveBuilder&)> same_edit; // null: the file stays as it was
        } cases[] = {
            {"save_name", [](ordered_json& d) { d["header"]["save_name"] = "other"; }, nullptr},
            {"format and version",
             [](ordered_json& d) {
                 d["format"] = "anything";
                 d["schema_version"] = 7;
             },
             nullptr},
            {"dungeon_state.n_maps", [](ordered_json& d) { d["dungeon_state"]["n_maps"] = 9; }, nullptr},
            {"heroflag", [](ordered_json& d) { d["gameplay"]["champions"][0]["heroflag"] = 0x12; }, nullptr},
            {"raw under cur_hp",
             [&](ordered_json& d) {
                 // Flipping a bit of cur_hp inside the champion's raw bytes changes nothing,
                 // because the named cur_hp member is written over the raw bytes.
                 Bytes raw = unb64(d["gameplay"]["champions"][0]["raw"]);
                 raw[places.cur_hp] ^= 1;
                 d["gameplay"]["champions"][0]["raw"] = b64(raw);
             },
             nullptr},
            {"cur_hp", [](ordered_json& d) { d["gameplay"]["champions"][0]["cur_hp"] = 0x0201; },
             [&](fx::SaveBuilder& s) { fx::put_stat(s.champions[0], places.cur_hp, 0x0201, r); }},
            {"save_name_raw",
             [](ordered_json& d) {
                 Bytes name(34, 0);
                 name[0] = 'N';
                 d["header"]["save_name_raw"] = b64(name);
             },
             [](fx::SaveBuilder& s) {
                 s.save_name_raw.fill(0);
                 s.save_name_raw[0] = 'N';
             }},
            {"dungeon_state.random_seed", [](ordered_json& d) { d["dungeon_state"]["random_seed"] = 4242; },
             [](fx::SaveBuilder& s) { s.dungeon.random_seed = 4242; }},
            {"player_dir", [](ordered_json& d) { d["gameplay"]["savegamebuffer"]["player_dir"] = 2; },
             [](fx::SaveBuilder& s) { s.state.player_dir = 2; }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case edits a fresh copy, so edits never accumulate across cases.
            ordered_json edited = doc;
            c.edit(edited);
            auto out = rebuild(edited);
            ASSERT_TRUE(out.ok) << out.error;
            // The builder is copied too, so each expected file differs from the original only by
            // that case's change.
            fx::SaveBuilder expected = b;
            if (c.same_edit) c.same_edit(expected);
            EXPECT_EQ(out.bytes, expected.build());
        }
    }
}

TEST(SaveDocument, RebuildErrorTexts) {
    const auto doc = saves_test::sample_document(fx::Release::DosRetail, 1);
    // Returns an edited copy of the DosRetail seed 1 document, leaving the shared one untouched.
    auto with = [&doc](std::function<void(ordered_json&)> edit) {
        ordered_json d = doc;
        edit(d);
        return d;
    };
    // The info form has no raw part, so rebuilding it must be refused.
    const auto info = ordered_json::parse(
        vek_convert::save_info_json(fx::sample_save(fx::Release::DosRetail, 1).build()).value());
    const struct {
        const char* name;
        ordered_json doc;
        const char* text;
    } cases[] = {
        {"gameplay only", info, "wrong SaveDump variant for this operation"},
        {"raw null, other members broken", with([](ordered_json& d) {
             d["raw"] = nullptr;
             d["header"]["save_name_raw"] = "!";
         }),
         "wrong SaveDump variant for this operation"},
        {"full form without bitstream", with([](ordered_json& d) {
             // Renaming bitstream to bitstream_pad is also refused as the wrong variant.
             d["raw"]["bitstream_pad"] = d["raw"]["bitstream"];
             d["raw"].erase("bitstream");
         }),
         "wrong SaveDump variant for this operation"},
        {"header before the globals", with([](ordered_json& d) {
             // Both values are broken, yet the header error is reported, so the header is decoded
             // before the gameplay globals.
             d["header"]["save_name_raw"] = "A";
             d["gameplay"]["global_flags"] = "?";
         }),
         "base64 decode: Invalid input length: 1"},
        {"map_table before map_data", with([](ordered_json& d) {
             // Likewise map_table is decoded before map_data.
             d["raw"]["map_table"] = "AB=C";
             d["raw"]["map_data"] = "*";
         }),
         "base64 decode: Invalid symbol 61, offset 2."},
        {"last symbol", with([](ordered_json& d) { d["raw"]["bitstream"] = "AB=="; }),
         "base64 decode: Invalid last symbol 66, offset 1."},
        {"padding", with([](ordered_json& d) { d["raw"]["obj_list"] = "AAA"; }),
         "base64 decode: Invalid padding"},
        {"save_name_raw length", with([](ordered_json& d) { d["header"]["save_name_raw"] = b64(Bytes(33)); }),
         "field `save_name_raw`: expected 34 bytes, got 33"},
        {"16 record arrays", with([](ordered_json& d) { d["raw"]["raw_record_arrays"].erase(15); }),
         "field `raw_record_arrays`: expected 16 bytes, got 15"},
        {"global_flags", with([](ordered_json& d) { d["gameplay"]["global_flags"] = b64(Bytes(9)); }),
         "field `global_flags`: expected 8 bytes, got 9"},
        {"global_bytes", with([](ordered_json& d) { d["gameplay"]["global_bytes"] = b64(Bytes(63)); }),
         "field `global_bytes`: expected 64 bytes, got 63"},
        {"global_words", with([](ordered_json& d) { d["gameplay"]["global_words"].erase(0); }),
         "field `global_words`: expected 64 bytes, got 63"},
        {"champion raw",
         with([](ordered_json& d) { d["gameplay"]["champions"][0]["raw"] = b64(Bytes(262)); }),
         "size mismatch: expected 263 bytes, got 262"},
        {"champion name1",
         with([](ordered_json& d) { d["gameplay"]["champions"][0]["name1"] = b64(Bytes(9)); }),
         "field `champion.name1`: expected 8 bytes, got 9"},
        {"champion name2",
         with([](ordered_json& d) { d["gameplay"]["champions"][0]["name2"] = b64(Bytes(2)); }),
         "field `champion.name2`: expected 20 bytes, got 2"},
        {"stream shorter than the head",
         with([](ordered_json& d) { d["raw"]["bitstream"] = b64(Bytes(10)); }),
         "source buffer too short: need 3106 bytes, got 88"},
    };
    // Every case must fail with exactly its text. The 63-word global_words case is accepted by
    // SaveDump::from_json in ReaderTexts, so that length is enforced only when the file is
    // rebuilt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = rebuild(c.doc);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, c.text);
    }
}

// The reader's own texts, without their positions.
TEST(SaveDocument, ReaderTexts) {
    const auto doc = saves_test::sample_document(fx::Release::DosRetail, 1);
    // Unlike the helper above, this returns compact text, since from_json reads text.
    auto with = [&doc](std::function<void(ordered_json&)> edit) {
        ordered_json d = doc;
        edit(d);
        return d.dump();
    };
    // The six members before raw, as a positional array; the reader accepts a struct written as an
    // array, and the result has neither raw nor record_stream.
    auto six = ordered_json::array();
    for (const char* k : {"format", "schema_version", "variant", "header", "dungeon_state", "gameplay"})
        six.push_back(doc[k]);
    const struct {
        const char* name;
        std::string text;
        const char* error; // null: read
    } cases[] = {
        {"no schema_version", with([](ordered_json& d) { d.erase("schema_version"); }),
         "missing field `schema_version`"},
        {"header and gameplay missing", with([](ordered_json& d) {
             // Both are removed, but header is reported, whatever order they are erased in.
             d.erase("gameplay");
             d.erase("header");
         }),
         "missing field `header`"},
        {"player_x 70000", with([](ordered_json& d) { d["gameplay"]["savegamebuffer"]["player_x"] = 70000; }),
         "invalid value: integer `70000`, expected u16"},
        {"n_maps 256", with([](ordered_json& d) { d["dungeon_state"]["n_maps"] = 256; }),
         "invalid value: integer `256`, expected u8"},
        {"flush_byte -1", with([](ordered_json& d) { d["raw"]["flush_byte"] = -1; }),
         "invalid value: integer `-1`, expected u8"},
        {"cur_hp 1.5", with([](ordered_json& d) { d["gameplay"]["champions"][0]["cur_hp"] = 1.5; }),
         "invalid type: floating point `1.5`, expected u16"},
        {"n_records of 15", with([](ordered_json& d) { d["dungeon_state"]["n_records"].erase(0); }),
         "invalid length 15, expected an array of length 16"},
        {"n_records of 17", with([](ordered_json& d) { d["dungeon_state"]["n_records"].push_back(0); }),
         "trailing characters"},
        {"effects of three", with([](ordered_json& d) {
             // Three values where the struct expects five.
             d["gameplay"]["effects"] = {1, 2, 3};
         }),
         "invalid length 3, expected struct EffectsJson with 5 elements"},
        {"header of one", with([](ordered_json& d) { d["header"] = {1}; }),
         "invalid length 2, expected struct HeaderJson with 6 elements"},
        {"savegamebuffer text", with([](ordered_json& d) { d["gameplay"]["savegamebuffer"] = "x"; }),
         "invalid type: string \"x\", expected struct SgbJson"},
        {"variant", with([](ordered_json& d) { d["variant"] = "Amiga"; }),
         "unknown variant `Amiga`, expected one of `DosRetail`, `MacRetail`, `DosBetaV09`"},
        {"schema 7 and any format", with([](ordered_json& d) {
             // The reader accepts any schema_version and format; WhatAnEditChanges shows they also
             // never reach the file.
             d["schema_version"] = 7;
             d["format"] = "x";
         }),
         nullptr},
        {"game_tick 16777216",
         with([](ordered_json& d) { d["gameplay"]["savegamebuffer"]["game_tick"] = 16777216; }), nullptr},
        {"unknown keys", with([](ordered_json& d) {
             // Unknown keys are ignored even when they hold nested arrays and objects.
             d["extra"] = {{"a", {1, 2, {{"b", nullptr}}}}};
         }),
         nullptr},
        {"save_name null", with([](ordered_json& d) { d["header"]["save_name"] = nullptr; }), nullptr},
        {"an array of six", six.dump(), nullptr},
        {"bitstream null", with([](ordered_json& d) { d["raw"]["bitstream"] = nullptr; }), nullptr},
        {"63 global words", with([](ordered_json& d) { d["gameplay"]["global_words"].erase(0); }), nullptr},
        {"trailing", doc.dump() + " x", "trailing characters"},
    };
    // text() is the message without positions, so expected texts stay stable when the input's
    // layout changes; message() is kept for failure output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = SaveDump::from_json(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(got) << got.error().message();
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().text(), c.error);
        }
    }
    // An extra gameplay of 1 placed first fails on its type before the real gameplay is reached,
    // so no duplicate is reported.
    const std::string twice = "{\"gameplay\": 1, " + doc.dump().substr(1);
    EXPECT_EQ(SaveDump::from_json(twice).error().text(),
              "invalid type: integer `1`, expected struct GameplayJson");
    // Appended after the real gameplay, the second one is reported as a duplicate instead.
    const std::string dup = doc.dump().substr(0, doc.dump().size() - 1) + ", \"gameplay\": 1}";
    EXPECT_EQ(SaveDump::from_json(dup).error().text(), "duplicate field `gameplay`");
    // The array form read earlier carries neither raw part nor record stream.
    auto array_doc = SaveDump::from_json(six.dump());
    ASSERT_TRUE(array_doc);
    EXPECT_FALSE(array_doc->raw);
    EXPECT_FALSE(array_doc->record_stream);
}

} // namespace
