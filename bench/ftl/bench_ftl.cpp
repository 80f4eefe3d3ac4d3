// Parse plus the four checksums (which decode the CODE hunk) against a memcpy
// of the same bytes, so results read as a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ftl/ftl.h"
#include "support/ftl_builder.h"

namespace {

namespace fx = vek_fixtures::ftl;

// A module of about 256 KiB: code with literals and both code lengths when
// compressed, data with runs of zeros, a jump table.
fx::Module large_module(bool compress_code) {
    fx::Module m = fx::sample_module();
    m.compress_code = compress_code;
    m.code.clear();
    std::uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        const auto w = static_cast<std::uint16_t>(x % 7 == 0 ? x >> 16 : (x >> 16) % 400);
        fx::put_be16(m.code, w);
    }
    m.data.clear();
    for (int i = 0; i < 60000; ++i)
        m.data.push_back(i % 5 == 0 ? static_cast<std::uint8_t>(i) : std::uint8_t{0});
    m.bss.jump_table.assign(500, 0x4EF90000);
    return m;
}

const std::vector<std::uint8_t>& module_bytes(bool compress_code) {
    static const std::vector<std::uint8_t> compressed = fx::build_module(large_module(true));
    static const std::vector<std::uint8_t> stored = fx::build_module(large_module(false));
    return compress_code ? compressed : stored;
}

// Argument 1: the CODE hunk is nibble-coded; 0: it is stored as it is.
void BM_ParseAndVerify(benchmark::State& state) {
    const auto& input = module_bytes(state.range(0) != 0);
    for (auto _ : state) {
        auto ftl = vek_ftl::Ftl::parse(input);
        if (!ftl) {
            state.SkipWithError("module does not parse");
            return;
        }
        auto report = ftl->verify_checksums();
        if (!report.all_valid()) {
            state.SkipWithError("checksums do not hold");
            return;
        }
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto& input = module_bytes(state.range(0) != 0);
    std::vector<std::uint8_t> copy(input.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), input.data(), input.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

BENCHMARK(BM_ParseAndVerify)->Arg(1)->Arg(0);
BENCHMARK(BM_MemcpyBaseline)->Arg(1)->Arg(0);

} // namespace
