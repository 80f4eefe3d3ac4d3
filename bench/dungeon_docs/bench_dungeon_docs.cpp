// The lossless dungeon document both ways on a large dungeon (128 maps,
// 10,000 records): vek_dungeon_to_json against nlohmann building and dumping
// the same document and RapidJSON's PrettyWriter writing a ready DOM of it;
// vek_dungeon_from_json (the export: UTF-8 check, reading, checks, rebuilt
// file) against the DOM parses of nlohmann, RapidJSON and simdjson.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "dungeon/dungeon.h"
#include "dungeon/json/lossless.h"
#include "support/dungeon_builder.h"
#include "support/json_baselines.h"
#include "vek.h"

namespace {

using nlohmann::ordered_json;
using vek_dungeon::json::lossless::DungeonDump;

// Built once on the first call: the same 128-map, 10,000-record fixture that every benchmark here
// reads or converts.
const std::vector<std::uint8_t>& large_file() {
    static const std::vector<std::uint8_t> bytes =
        vek_fixtures::large_dungeon(128, 10000).build(vek_fixtures::Order::Little);
    return bytes;
}

// The document text, converted once; if conversion fails it is empty, so byte counts using it are
// zero and BM_DungeonFromJson reads an empty input.
const std::string& large_text() {
    static const std::string text = [] {
        auto t = vek_convert::dungeon_to_json(large_file());
        return t ? *t : std::string();
    }();
    return text;
}

// Any record as an object of its fields, through its field declarations.
template <class R> ordered_json record_json(const R& record) {
    ordered_json j = ordered_json::object();
    // fields calls the visitor with each field's name and value; ordered_json keeps insertion
    // order, so keys come out in declaration order.
    R::fields(record, [&j](std::string_view name, const auto& field) { j[std::string(name)] = field; });
    return j;
}

template <class R> ordered_json list_json(const std::vector<R>& list) {
    // A JSON array with one object per record, in list order.
    ordered_json j = ordered_json::array();
    for (const auto& r : list)
        j.push_back(record_json(r));
    return j;
}

// The same document as DungeonDump::to_pretty_json writes, built as a tree.
ordered_json nlohmann_document(const DungeonDump& d) {
    ordered_json j = ordered_json::object();
    j["format"] = d.format;
    j["schema_version"] = d.schema_version;
    // Any byte order other than Big is written as Little.
    j["byte_order"] = d.byte_order == vek_dungeon::ByteOrder::Big ? "Big" : "Little";
    j["header"] = record_json(d.header);
    j["maps"] = list_json(d.maps);
    j["columns"] = d.columns.words;
    j["object_list"] = d.object_list.entries;
    j["text_database"] = d.text_database.words;
    ordered_json objects = ordered_json::object();
    // lists calls back once per object table with its name; the category is not used, and each
    // table becomes one key under objects.
    vek_dungeon::ObjectTables::lists(
        d.objects, [&objects](std::string_view name, vek_dungeon::Category, const auto& list) {
            objects[std::string(name)] = list_json(list);
        });
    // Moved in rather than copied, so the object tree is not duplicated.
    j["objects"] = std::move(objects);
    j["map_bodies"] = list_json(d.map_bodies);
    j["tile_block_seed"] = d.tile_block_seed;
    return j;
}

void BM_DungeonToJson(benchmark::State& state) {
    const auto& input = large_file();
    for (auto _ : state) {
        // The whole conversion, from file bytes to text, is timed.
        auto text = vek_convert::dungeon_to_json(input);
        if (!text) {
            state.SkipWithError("the large dungeon did not convert");
            return;
        }
        benchmark::DoNotOptimize(text->data());
    }
    // Bytes per second count the document's length, the same figure for every writer here, so
    // their rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_text().size()));
}
BENCHMARK(BM_DungeonToJson);

// Parsing the file is ours in both; nlohmann builds the tree and dumps it.
void BM_NlohmannBuildAndDump(benchmark::State& state) {
    const auto& input = large_file();
    for (auto _ : state) {
        auto dungeon = vek_dungeon::Dungeon::parse(input, vek_dungeon::ByteOrder::Little);
        if (!dungeon) {
            state.SkipWithError("the large dungeon did not parse");
            return;
        }
        // dump(2) indents by two spaces; the tree is rebuilt from a fresh parse each iteration.
        const std::string text = nlohmann_document(DungeonDump::from_dungeon(*dungeon)).dump(2);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_text().size()));
}
BENCHMARK(BM_NlohmannBuildAndDump);

void BM_RapidjsonPrettyWrite(benchmark::State& state) {
    vek_bench::rapidjson_pretty_write(state, large_text());
}
BENCHMARK(BM_RapidjsonPrettyWrite);

void BM_DungeonFromJson(benchmark::State& state) {
    const auto& text = large_text();
    // The C entry point takes bytes, so the text's characters are viewed as uint8_t without
    // copying.
    const auto* input = reinterpret_cast<const std::uint8_t*>(text.data());
    for (auto _ : state) {
        VekBuffer bytes = vek_dungeon_from_json(input, text.size());
        // A non-null error marks failure; the buffer is still freed before leaving.
        if (bytes.error != nullptr) {
            state.SkipWithError("the large document did not rebuild");
            vek_buffer_free(bytes);
            return;
        }
        benchmark::DoNotOptimize(bytes.data);
        // Each result is freed inside the loop, so freeing is timed too.
        vek_buffer_free(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DungeonFromJson);

void BM_NlohmannParse(benchmark::State& state) {
    const auto& text = large_text();
    for (auto _ : state) {
        auto j = ordered_json::parse(text);
        // Using size() keeps the parse result alive so the parse is not dropped.
        benchmark::DoNotOptimize(j.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse);

void BM_RapidjsonParse(benchmark::State& state) { vek_bench::rapidjson_parse(state, large_text()); }
BENCHMARK(BM_RapidjsonParse);

void BM_SimdjsonParse(benchmark::State& state) { vek_bench::simdjson_parse(state, large_text()); }
BENCHMARK(BM_SimdjsonParse);

} // namespace
