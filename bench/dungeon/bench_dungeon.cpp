// Parse plus write of a large dungeon (128 maps, 10,000 records), against a
// memcpy of the same bytes as the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dungeon/dungeon.h"
#include "support/dungeon_builder.h"

namespace {

// Built on the first call and shared by both benchmarks, so its construction stays outside their
// timed loops.
const std::vector<std::uint8_t>& large_file() {
    static const std::vector<std::uint8_t> bytes =
        vek_fixtures::large_dungeon(128, 10000).build(vek_fixtures::Order::Little);
    return bytes;
}

void BM_DungeonParseAndWrite(benchmark::State& state) {
    const auto& input = large_file();
    for (auto _ : state) {
        // Little matches the byte order the fixture was built in.
        auto d = vek_dungeon::Dungeon::parse(input, vek_dungeon::ByteOrder::Little);
        if (!d) {
            state.SkipWithError("the large dungeon did not parse");
            return;
        }
        // The timed work is parsing and writing the bytes back together.
        auto out = d->to_bytes();
        benchmark::DoNotOptimize(out.data());
    }
    // Both benchmarks count the input size, so their rates read as a ratio.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_DungeonParseAndWrite);

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto& input = large_file();
    for (auto _ : state) {
        // The copy allocates a new vector each iteration, as each to_bytes call yields a new one.
        std::vector<std::uint8_t> out(input.size());
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_MemcpyBaseline);

} // namespace
