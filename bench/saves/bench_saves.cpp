// The three save exports on a large save (128 maps, 10,000 records, four
// champions, 400 timers, a 256 KiB record-stream tail): vek_save_to_json and
// vek_save_info_json against a memcpy of the file, vek_save_from_json against
// nlohmann parsing the same document.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "support/save_builder.h"

namespace {

// Built once, on the first call, by the function-local static; every benchmark shares these bytes,
// so building the save is never inside a timed loop.
const std::vector<std::uint8_t>& large_file() {
    static const std::vector<std::uint8_t> bytes =
        vek_fixtures::large_save(vek_fixtures::Release::DosRetail).build();
    return bytes;
}

// The JSON export of the large save, converted once; if the conversion fails, this is an empty
// string, and both text benchmarks then run on that empty text.
const std::string& large_text() {
    static const std::string text = [] {
        auto t = vek_convert::save_to_json(large_file());
        return t ? *t : std::string();
    }();
    return text;
}

// Sizes are returned as int64 to match SetBytesProcessed; exports are rated by input file bytes
// and JSON readers by text bytes.
std::int64_t file_bytes() { return static_cast<std::int64_t>(large_file().size()); }
std::int64_t text_bytes() { return static_cast<std::int64_t>(large_text().size()); }

// The copy buffer is allocated before the loop, so only the copy is timed; ClobberMemory keeps the
// copied bytes from being treated as unused.
void BM_MemcpyFile(benchmark::State& state) {
    const auto& input = large_file();
    std::vector<std::uint8_t> copy(input.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), input.data(), input.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * file_bytes());
}
BENCHMARK(BM_MemcpyFile);

// Export can be any callable that takes the file bytes and returns something tested with ! and
// read through ->. The first failed conversion skips the benchmark and returns before any bytes
// are recorded.
template <class Export> void run_export(benchmark::State& state, Export convert) {
    const auto& input = large_file();
    for (auto _ : state) {
        auto text = convert(input);
        if (!text) {
            state.SkipWithError("the large save did not convert");
            return;
        }
        benchmark::DoNotOptimize(text->data());
    }
    // Counted in input file bytes, not output text bytes, so the rate compares directly with
    // BM_MemcpyFile.
    state.SetBytesProcessed(state.iterations() * file_bytes());
}

void BM_SaveToJson(benchmark::State& state) { run_export(state, vek_convert::save_to_json); }
BENCHMARK(BM_SaveToJson);

void BM_SaveInfoJson(benchmark::State& state) { run_export(state, vek_convert::save_info_json); }
BENCHMARK(BM_SaveInfoJson);

// The text is copied into a byte vector before the loop because save_from_json takes bytes, so the
// copy stays untimed.
void BM_SaveFromJson(benchmark::State& state) {
    const auto& text = large_text();
    const std::vector<std::uint8_t> input(text.begin(), text.end());
    for (auto _ : state) {
        auto bytes = vek_convert::save_from_json(input);
        if (!bytes) {
            state.SkipWithError("the large document did not rebuild");
            return;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(state.iterations() * text_bytes());
}
BENCHMARK(BM_SaveFromJson);

// ordered_json keeps keys in document order; the parse runs on the same text as BM_SaveFromJson,
// so their byte rates compare.
void BM_NlohmannParse(benchmark::State& state) {
    const auto& text = large_text();
    for (auto _ : state) {
        auto j = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(j.size());
    }
    state.SetBytesProcessed(state.iterations() * text_bytes());
}
BENCHMARK(BM_NlohmannParse);

} // namespace
