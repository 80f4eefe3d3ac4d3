// The full decode and re-encode of a large save (60 maps of 32 x 32 tiles,
// objects on one tile in fifty, the party's inventories and timer links)
// against a memcpy of its bit stream. Every result counts the bit stream's
// bits, so the rates read as bits per second of the same input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/archive.h"
#include "saves/reencode.h"
#include "saves/sksave.h"
#include "support/record_stream_builder.h"

namespace {

namespace fx = vek_fixtures;

// All inputs decoding needs, built once: the file is kept for the round-trip comparison. The
// archive sits in an optional so that Large can be declared before the archive is parsed.
struct Large {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> archive_bytes;
    vek_saves::SaveFile save;
    vek_dungeon::DungeonMapInfo map_info;
    std::optional<vek_graphics::Archive> archive;
};

// Setup runs once, on the first call, outside every timed loop; each .value() assumes that its
// parse succeeds.
const Large& large() {
    static const Large l = [] {
        Large out;
        const auto sample = fx::large_stream_save(fx::Release::DosRetail);
        out.file = sample.save.build();
        out.archive_bytes = fx::archive_for(sample.spec);
        out.save = vek_saves::SaveFile::parse(out.file, false).value();
        for (const auto& m : fx::map_info_of(sample.save.dungeon))
            out.map_info.push_back({m.tiles, m.width, m.height, m.map_offset});
        out.archive = vek_graphics::Archive::parse(out.archive_bytes).value();
        return out;
    }();
    return l;
}

void count_bits(benchmark::State& state) {
    // The bit stream's bytes plus one, in bits: a 1000-byte stream counts as 8 * 1001 = 8008 bits.
    const auto bits = static_cast<double>(8 * (large().save.bitstream.size() + 1));
    // kIsRate divides the total by elapsed time, so bits times iterations reads as bits per
    // second; all four benchmarks call this, so their rates share one unit.
    state.counters["bits_per_second"] =
        benchmark::Counter(bits * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The baseline copies only the bit stream, with the buffer allocated outside the loop.
void BM_MemcpyBitStream(benchmark::State& state) {
    const auto& stream = large().save.bitstream;
    std::vector<std::uint8_t> copy(stream.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    count_bits(state);
}
BENCHMARK(BM_MemcpyBitStream);

// A decode that succeeds but leaves the record stream in any state other than Whole counts as a
// failure and skips the benchmark.
void BM_DecodeFull(benchmark::State& state) {
    const auto& l = large();
    for (auto _ : state) {
        auto full = l.save.decode_full(l.map_info, &*l.archive);
        if (!full || full->record_stream_state != vek_saves::RecordStreamState::Whole) {
            state.SkipWithError("the large save did not decode whole");
            return;
        }
        // Keeping the tile chains alive stops the decode from being dropped as unused.
        benchmark::DoNotOptimize(full->record_stream.tile_chains.data());
    }
    count_bits(state);
}
BENCHMARK(BM_DecodeFull);

// The decode happens once, before the loop, so only re-encoding is timed; a failed decode skips
// before any iteration.
void BM_ReencodeFull(benchmark::State& state) {
    const auto& l = large();
    const auto full = l.save.decode_full(l.map_info, &*l.archive);
    if (!full) {
        state.SkipWithError("the large save did not decode");
        return;
    }
    for (auto _ : state) {
        auto bytes = full->to_bytes_from_fields(l.map_info, &*l.archive);
        if (!bytes) {
            state.SkipWithError("the large save did not re-encode");
            return;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    count_bits(state);
}
BENCHMARK(BM_ReencodeFull);

// Both steps are timed together, and each pass must reproduce the original file byte for byte; any
// difference skips the benchmark.
void BM_DecodeAndReencode(benchmark::State& state) {
    const auto& l = large();
    for (auto _ : state) {
        auto full = l.save.decode_full(l.map_info, &*l.archive);
        if (!full) {
            state.SkipWithError("the large save did not decode");
            return;
        }
        auto bytes = full->to_bytes_from_fields(l.map_info, &*l.archive);
        if (!bytes || *bytes != l.file) {
            state.SkipWithError("the large save did not come back");
            return;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    count_bits(state);
}
BENCHMARK(BM_DecodeAndReencode);

} // namespace
