// The JSON writer and typed reader against general JSON libraries on the same
// document of nested records and number arrays (about 5 MB pretty-printed):
// our writer against nlohmann's ordered_json::dump(2) and RapidJSON's
// PrettyWriter of the equal tree, our typed reading against the DOM parses of
// nlohmann, RapidJSON and simdjson.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/record.h"
#include "support/json_baselines.h"

namespace {

// Both sides grow a multi-megabyte output string. Keeping such blocks in the
// heap instead of fresh mappings takes page faults out of every iteration,
// so that the runs measure the writers and not the allocator's state (which
// otherwise depends on which benchmark ran first).
const bool allocator_settled = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Touch and free a block larger than any document, so that whichever
    // benchmark runs first finds the heap already mapped.
    constexpr std::size_t warm = 64 << 20;
    void* block = std::malloc(warm);
    if (block != nullptr) {
        std::memset(block, 1, warm);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    return true;
}();

struct Item {
    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;
    std::uint8_t kind = 0;
    std::int32_t delta = 0;
    std::string label;
    std::vector<std::uint16_t> words;
    static constexpr std::string_view record_name = "Item";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
        visit("kind", self.kind);
        visit("delta", self.delta);
        visit("label", self.label);
        visit("words", self.words);
    }
};

struct Section {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    bool flag = false;
    std::vector<Item> items;
    std::vector<std::uint8_t> tiles;
    static constexpr std::string_view record_name = "Section";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("width", self.width);
        visit("height", self.height);
        visit("flag", self.flag);
        visit("items", self.items);
        visit("tiles", self.tiles);
    }
};

struct Document {
    std::string format;
    std::uint32_t schema_version = 0;
    std::vector<Section> sections;
    static constexpr std::string_view record_name = "Document";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("format", self.format);
        visit("schema_version", self.schema_version);
        visit("sections", self.sections);
    }
};

Document make_document() {
    Document doc;
    doc.format = "vek-bench";
    doc.schema_version = 1;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int s = 0; s < 115; ++s) {
        Section sec;
        sec.width = 32;
        sec.height = 32;
        sec.flag = s % 2 == 0;
        for (int i = 0; i < 90; ++i) {
            Item item;
            item.next_oid = static_cast<std::uint16_t>(next());
            item.attributes = static_cast<std::uint16_t>(next());
            item.kind = static_cast<std::uint8_t>(next());
            item.delta = static_cast<std::int32_t>(next() % 20000) - 10000;
            item.label = "item \"" + std::to_string(i) + "\"\tof section " + std::to_string(s);
            for (int w = 0; w < 8; ++w)
                item.words.push_back(static_cast<std::uint16_t>(next()));
            sec.items.push_back(std::move(item));
        }
        for (int t = 0; t < 1024; ++t)
            sec.tiles.push_back(static_cast<std::uint8_t>(next()));
        doc.sections.push_back(std::move(sec));
    }
    return doc;
}

const Document& document() {
    static const Document doc = make_document();
    return doc;
}

const std::string& document_text() {
    static const std::string text = vek::json::to_text(document());
    return text;
}

void BM_WriterTyped(benchmark::State& state) {
    const Document& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = vek::json::to_text(doc);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriterTyped)->Unit(benchmark::kMillisecond);

// The writer appending to a buffer that keeps its capacity between
// documents, as a caller writing many documents would use it.
void BM_WriterTypedReusedBuffer(benchmark::State& state) {
    const Document& doc = document();
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.clear();
        vek::json::Writer w(out);
        vek::json::write_value(w, doc);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriterTypedReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
    const auto tree = nlohmann::ordered_json::parse(document_text());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = tree.dump(2);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

void BM_RapidjsonPrettyWrite(benchmark::State& state) {
    vek_bench::rapidjson_pretty_write(state, document_text());
}
BENCHMARK(BM_RapidjsonPrettyWrite)->Unit(benchmark::kMillisecond);

void BM_ReaderTyped(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        auto doc = vek::json::from_text<Document>(text);
        if (!doc) state.SkipWithError("the document did not read");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReaderTyped)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_RapidjsonParse(benchmark::State& state) { vek_bench::rapidjson_parse(state, document_text()); }
BENCHMARK(BM_RapidjsonParse)->Unit(benchmark::kMillisecond);

void BM_SimdjsonParse(benchmark::State& state) { vek_bench::simdjson_parse(state, document_text()); }
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond);

// Checking the document without keeping anything, for reference.
void BM_ReaderSkip(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        auto ok = vek::json::check_document(text);
        if (!ok) state.SkipWithError("the document did not check");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReaderSkip)->Unit(benchmark::kMillisecond);

} // namespace
