// The general JSON libraries our reader and writer are measured against, on
// the same text in the same run: RapidJSON's DOM parse and its PrettyWriter
// (two-space indentation) writing a ready DOM, and simdjson's DOM parse.
// Benchmark-only: none of them is linked into the library.
#pragma once

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <simdjson.h>

#include <cstdint>
#include <string>

namespace vek_bench {

inline void rapidjson_parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError()) {
            state.SkipWithError("RapidJSON did not parse the document");
            return;
        }
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

inline void simdjson_parse(benchmark::State& state, const std::string& text) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson did not parse the document");
            return;
        }
        benchmark::DoNotOptimize(doc.is_object());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Writes a DOM of `text`, parsed once beforehand, with two-space indentation.
inline void rapidjson_pretty_write(benchmark::State& state, const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) {
        state.SkipWithError("RapidJSON did not parse the document");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
        writer.SetIndent(' ', 2);
        doc.Accept(writer);
        bytes += out.GetSize();
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

} // namespace vek_bench
