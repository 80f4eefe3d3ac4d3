// A four-channel module rendered to WAV through vek_music_render_mod_wav
// against libopenmpt rendering the same module directly with the same
// settings (dither off, no fade-out at the end, hard panning, 4096-frame
// blocks of 16-bit output), so results read as a ratio. Each reports how many
// seconds of audio it renders per second ("x_real_time").
#include <benchmark/benchmark.h>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/mod_builder.h"
#include "vek.h"

namespace {

namespace fx = vek_fixtures::mod;

constexpr std::int32_t rate = 44100;

// About 31 seconds: four positions at speed 6, a note on every channel
// every four rows, looped waves and a long unlooped sample.
const std::vector<std::uint8_t>& module_bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        fx::Song song;
        fx::Sample saw;
        for (int i = 0; i < 128; ++i)
            saw.data.push_back(static_cast<std::uint8_t>(i * 2 - 128));
        saw.repeat_length = 64;
        fx::Sample noise;
        std::uint32_t x = 1;
        for (int i = 0; i < 8000; ++i) {
            x = x * 1103515245u + 12345u;
            noise.data.push_back(static_cast<std::uint8_t>(x >> 24));
        }
        song.samples = {saw, noise};
        for (int p = 0; p < 4; ++p) {
            fx::Pattern pattern{};
            for (std::size_t row = 0; row < 64; row += 4) {
                for (std::size_t c = 0; c < 4; ++c) {
                    const auto note = static_cast<std::uint8_t>(
                        1 + (row / 4 + 5 * c + 7 * static_cast<std::size_t>(p)) % 36);
                    pattern[row][c] = {note, static_cast<std::uint8_t>(1 + (c + row / 4) % 2), 0, 0};
                }
            }
            song.positions.push_back(pattern);
        }
        return fx::protracker(song);
    }();
    return bytes;
}

void BM_RenderModWavExport(benchmark::State& state) {
    const auto& module = module_bytes();
    double seconds = 0;
    for (auto _ : state) {
        VekBuffer wav = vek_music_render_mod_wav(module.data(), module.size());
        if (wav.error != nullptr) state.SkipWithError(wav.error);
        seconds = static_cast<double>(wav.len - 44) / (4.0 * rate);
        benchmark::DoNotOptimize(wav.data);
        vek_buffer_free(wav);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LibopenmptDirect(benchmark::State& state) {
    const auto& module = module_bytes();
    const std::map<std::string, std::string> controls = {{"dither", "0"}, {"play.at_end", "stop"}};
    std::vector<std::int16_t> block(2 * 4096);
    double seconds = 0;
    for (auto _ : state) {
        // A fresh buffer each time, as the export's, reserved at the song's length.
        std::vector<std::int16_t> out;
        std::ostream no_log(nullptr);
        openmpt::module_ext m(module.data(), module.size(), no_log, controls);
        m.select_subsong(0);
        m.set_repeat_count(0);
        auto* interactive =
            static_cast<openmpt::ext::interactive2*>(m.get_interface(openmpt::ext::interactive2_id));
        for (std::int32_t c = 0; c < m.get_num_channels(); ++c)
            interactive->set_channel_panning(c, c % 4 == 0 || c % 4 == 3 ? -1.0 : 1.0);
        out.reserve(2 * static_cast<std::size_t>(m.get_duration_seconds() * rate) + block.size());
        while (const std::size_t frames = m.read_interleaved_stereo(rate, 4096, block.data()))
            out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * frames));
        seconds = static_cast<double>(out.size()) / (2.0 * rate);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_real_time"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_RenderModWavExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibopenmptDirect)->Unit(benchmark::kMillisecond);

} // namespace
