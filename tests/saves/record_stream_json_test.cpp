/*
 * Exercises the JSON form of RecordStream and its nested types. Every member is written and read
 * back, optional keys may be left out, malformed input must yield exact reader texts, and the
 * stream is carried through a full save document. The sample stream nests records three deep and
 * mixes present and absent optionals, so both the null and the value form of each optional are
 * written. A struct may also appear as a JSON array of its fields in order, which is why several
 * refusals report "expected struct ... with N elements".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "doc_support.h"
#include "saves/checkcode.h"
#include "saves/json/save_dump.h"
#include "saves/records/record_stream.h"
#include "support/json/record.h"

namespace {

namespace fx = vek_fixtures;
using nlohmann::ordered_json;
using vek_saves::CheckcodeChain;
using vek_saves::CheckcodeRecord;
using vek_saves::CloudPostfixEntry;
using vek_saves::ExistingChainRead;
using vek_saves::RawRecordArrays;
using vek_saves::RecordStream;
using vek_saves::TileChain;
using vek_saves::TimerActuatorLink;

// A stream that uses every member: nested records, absent and present
// optionals, empty and full slots.
RecordStream sample_stream() {
    // A creature holding a missile that holds a cloud gives three levels of `sub_records`.
    CheckcodeRecord creature;
    creature.rec_type = 4;
    creature.data.assign(16, 0);
    creature.data[6] = 0x3C;
    creature.ai_spec_flags = 5;
    CheckcodeRecord missile;
    missile.rec_type = 14;
    missile.data = {0, 0, 0, 0, 1, 2, 0, 0};
    missile.index_offset = 3;
    CheckcodeRecord cloud;
    cloud.rec_type = 15;
    cloud.termination_value = 0xFFFE;
    missile.sub_records.push_back(cloud);
    creature.sub_records.push_back(missile);
    CheckcodeRecord chest;
    chest.rec_type = 9;
    chest.data.assign(8, 0xA0);
    chest.chest_class = 1;
    chest.chest_extra_flag = true;
    chest.chest_class_high_bit = true;

    RecordStream s;
    s.raw_arrays.arrays[0] = {1, 2, 3, 4};
    s.raw_arrays.arrays[15] = {255, 0, 7, 9};
    TileChain tile;
    tile.map_index = 2;
    tile.tile_x = 3;
    tile.tile_y = 4;
    tile.floor_bits = 0x05;
    // The first fixed-record read has no actuator extra and the second has 0x1FF, so both forms
    // are written.
    tile.existing_chain_reads = {{0, {0, 0, 0, 0x3E}, std::nullopt}, {3, {0, 0, 0, 0, 5, 0, 0, 0}, 0x1FF}};
    tile.appended_records.records = {creature};
    TileChain pair_tile;
    // `pair_tile` leaves `floor_bits` unset, which must appear as null.
    pair_tile.should_read_chain = false;
    s.tile_chains = {tile, pair_tile};
    // The first champion has an empty slot before the chest; the second has no slots and must be
    // written as an empty array.
    s.champion_inventory = {{std::nullopt, chest}, {}};
    s.cursor_item = chest;
    s.timer_actuator_links = {{7, CheckcodeChain{{chest}}}};
    s.cloud_postfix = {{9, 0, 1023}, {14, 0, 1}};
    // 123456789012 is above 2^32 = 4294967296, so a reader limited to 32 bits would not return it
    // intact.
    s.phase7_end_bit = 123456789012ull;
    return s;
}

TEST(RecordStreamJson, WritesEveryKeyAndReadsItBack) {
    const RecordStream s = sample_stream();
    const std::string text = vek::json::to_text(s);
    const ordered_json j = ordered_json::parse(text);
    // The written text must be exactly the two-space pretty print of the parsed document.
    EXPECT_EQ(j.dump(2), text);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"raw_arrays", "tile_chains", "champion_inventory", "cursor_item",
                                        "timer_actuator_links", "cloud_postfix", "phase7_end_bit"}));
    EXPECT_EQ(j["raw_arrays"]["arrays"].size(), 16u);
    EXPECT_EQ(j["raw_arrays"]["arrays"][15], ordered_json({255, 0, 7, 9}));
    const auto& record = j["tile_chains"][0]["appended_records"]["records"][0];
    // Ten keys per record, the same count the array form of CheckcodeRecord requires.
    EXPECT_EQ(record.size(), 10u);
    EXPECT_TRUE(record["chest_class"].is_null());
    EXPECT_EQ(record["sub_records"][0]["index_offset"], 3);
    EXPECT_TRUE(j["tile_chains"][0]["existing_chain_reads"][0]["actuator_extra"].is_null());
    EXPECT_TRUE(j["tile_chains"][1]["floor_bits"].is_null());
    EXPECT_TRUE(j["champion_inventory"][0][0].is_null());
    EXPECT_EQ(j["champion_inventory"][1], ordered_json::array());
    EXPECT_EQ(j["cloud_postfix"][0],
              ordered_json({{"rec_type", 9}, {"rec_index", 0}, {"value_10bit", 1023}}));
    // Reading the text back must give a stream equal to the sample.
    EXPECT_EQ(vek::json::from_text<RecordStream>(text).value(), s);
}

TEST(RecordStreamJson, OptionalKeysMayBeMissing) {
    // The optional keys are missing, but `chest_class_high_bit` is required even though it is
    // false.
    ordered_json record = {{"rec_type", 2},
                           {"data", {0, 0, 1, 0}},
                           {"sub_records", ordered_json::array()},
                           {"chest_class_high_bit", false}};
    auto got = vek::json::from_text<CheckcodeRecord>(record.dump());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_FALSE(got->ai_spec_flags);
    // An absent optional is written back as null rather than omitted.
    EXPECT_EQ(ordered_json::parse(vek::json::to_text(*got))["ai_spec_flags"], nullptr);

    RecordStream s = sample_stream();
    ordered_json stream = ordered_json::parse(vek::json::to_text(s));
    // An absent cursor item and an absent `floor_bits` both read as empty optionals.
    stream.erase("cursor_item");
    stream["tile_chains"][0].erase("floor_bits");
    auto back = vek::json::from_text<RecordStream>(stream.dump());
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_FALSE(back->cursor_item);
    EXPECT_FALSE(back->tile_chains[0].floor_bits);
    EXPECT_EQ(ordered_json::parse(vek::json::to_text(*back))["cursor_item"], nullptr);
}

TEST(RecordStreamJson, ReaderTexts) {
    const ordered_json stream = ordered_json::parse(vek::json::to_text(sample_stream()));
    auto with = [&stream](auto edit) {
        ordered_json d = stream;
        edit(d);
        return d.dump();
    };
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"15 arrays", with([](ordered_json& d) { d["raw_arrays"]["arrays"].erase(0); }),
         "invalid length 15, expected an array of length 16"},
        {"17 arrays",
         with([](ordered_json& d) { d["raw_arrays"]["arrays"].push_back(ordered_json::array()); }),
         "trailing characters"},
        {"a byte of 256", with([](ordered_json& d) { d["raw_arrays"]["arrays"][0][0] = 256; }),
         "invalid value: integer `256`, expected u8"},
        {"raw arrays as an empty array",
         with([](ordered_json& d) { d["raw_arrays"] = ordered_json::array(); }),
         "invalid length 0, expected struct RawRecordArrays with 1 element"},
        {"a chain as an empty array",
         with([](ordered_json& d) { d["timer_actuator_links"][0]["chain"] = ordered_json::array(); }),
         "invalid length 0, expected struct CheckcodeChain with 1 element"},
        {"no chest_class_high_bit",
         with([](ordered_json& d) { d["cursor_item"].erase("chest_class_high_bit"); }),
         "missing field `chest_class_high_bit`"},
        {"a record of nine", with([](ordered_json& d) {
             // A record in array form with nine fields, one short of ten.
             d["cursor_item"] = {9, ordered_json::array(), 1, 1, ordered_json::array(), 1, 1, 1, true};
         }),
         "invalid length 9, expected struct CheckcodeRecord with 10 elements"},
        {"a tile as text", with([](ordered_json& d) { d["tile_chains"][0] = 1; }),
         "invalid type: integer `1`, expected struct TileChain"},
        {"a fixed record of one",
         with([](ordered_json& d) { d["tile_chains"][0]["existing_chain_reads"][0] = {0}; }),
         "invalid length 1, expected struct ExistingChainRead with 3 elements"},
        {"a link of one", with([](ordered_json& d) { d["timer_actuator_links"][0] = {1}; }),
         "invalid length 1, expected struct TimerActuatorLink with 2 elements"},
        {"a postfix entry of two", with([](ordered_json& d) {
             d["cloud_postfix"][0] = {9, 0};
         }),
         "invalid length 2, expected struct CloudPostfixEntry with 3 elements"},
        {"no phase7_end_bit", with([](ordered_json& d) { d.erase("phase7_end_bit"); }),
         "missing field `phase7_end_bit`"},
        {"the stream of six", with([](ordered_json& d) {
             // The stream in array form with six fields; phase7_end_bit is the one left out.
             d = {d["raw_arrays"], d["tile_chains"],          d["champion_inventory"],
                  nullptr,         d["timer_actuator_links"], d["cloud_postfix"]};
         }),
         "invalid length 6, expected struct RecordStream with 7 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `text()` is compared, so these strings are the reader's own messages.
        auto got = vek::json::from_text<RecordStream>(c.text);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().text(), c.error);
    }
}

// A document of the full form reads its record stream in full; the rebuild
// of a self-contained document refuses it.
TEST(RecordStreamJson, FullDocumentReadsTheStream) {
    ordered_json doc = saves_test::sample_document(fx::Release::DosRetail, 3);
    // Adds a full record stream to a sample document, which makes it a full-form document.
    doc["record_stream"] = ordered_json::parse(vek::json::to_text(sample_stream()));
    auto read = vek_saves::json::SaveDump::from_json(doc.dump());
    ASSERT_TRUE(read) << read.error().message();
    ASSERT_TRUE(read->record_stream);
    EXPECT_EQ(*read->record_stream, sample_stream());
    // The output keeps the document's key order, the stream before "raw".
    const auto written = ordered_json::parse(read->to_pretty_json().value());
    EXPECT_EQ(written["record_stream"], doc["record_stream"]);
    EXPECT_TRUE(saves_test::rebuild(doc).ok); // the stream is not read by the rebuild

    // Renaming `bitstream` to `bitstream_pad` turns the document into a SaveDump variant that the
    // rebuild does not take, and the refusal names that.
    doc["raw"]["bitstream_pad"] = doc["raw"]["bitstream"];
    doc["raw"].erase("bitstream");
    EXPECT_EQ(saves_test::rebuild(doc).error, "wrong SaveDump variant for this operation");
}

} // namespace
