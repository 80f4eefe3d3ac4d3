// Rendering a song of five tracks through the sample synthesizer, reported as
// times real time ("x_realtime": seconds of audio per second), against a
// memcpy of the rendered samples as the baseline in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/sms/synth.h"
#include "support/smf_builder.h"

namespace {

constexpr std::uint32_t song_quarters = 60; // 30 seconds at 120 beats a minute

const std::vector<std::uint8_t>& song_bytes() {
    static const std::vector<std::uint8_t> bytes = vek_fixtures::smf::song(song_quarters);
    return bytes;
}

// Programs 0 to 3 and 9 (the drum channel's own program): a looped wave of
// 2000 samples, with and without interpolation, following velocity.
sms_audio::InstrumentBank make_bank(bool interpolate) {
    sms_audio::InstrumentBank bank;
    const std::uint8_t programs[] = {0, 1, 2, 3, 9};
    for (const std::uint8_t program : programs) {
        sms_audio::Instrument inst;
        inst.samples.resize(2000);
        for (std::size_t i = 0; i < inst.samples.size(); ++i) {
            const double phase = 2.0 * 3.141592653589793 * static_cast<double>(i) * (program + 1) / 200.0;
            inst.samples[i] = static_cast<std::uint8_t>(128.0 + 100.0 * std::sin(phase));
        }
        inst.sample_rate = 22254;
        inst.loop_start = program == 9 ? 0 : 200;
        inst.loop_end = program == 9 ? 0 : 2000;
        inst.root_key = 60;
        inst.velocity_amp = true;
        inst.interpolate = interpolate;
        bank.insert(program, std::move(inst));
    }
    return bank;
}

sms_audio::SynthConfig config() {
    sms_audio::SynthConfig c;
    c.release_units = 6;
    c.voice_threshold = 8;
    c.max_voices = 24;
    c.steal_releasing = true;
    return c;
}

// Argument 1: the instruments interpolate; 0: they do not.
void BM_Render(benchmark::State& state) {
    const auto bank = make_bank(state.range(0) != 0);
    std::size_t samples = 0;
    for (auto _ : state) {
        auto out = sms_audio::render(song_bytes(), bank, config());
        if (!out) {
            state.SkipWithError("the song did not render");
            return;
        }
        samples = out->samples.size();
        benchmark::DoNotOptimize(out->samples.data());
    }
    const double seconds = static_cast<double>(samples) / config().sample_rate;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples * sizeof(float)));
}
BENCHMARK(BM_Render)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadEvents(benchmark::State& state) {
    for (auto _ : state) {
        auto song = sms_audio::events(song_bytes());
        benchmark::DoNotOptimize(song);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song_bytes().size()));
}
BENCHMARK(BM_ReadEvents);

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto bank = make_bank(false);
    auto rendered = sms_audio::render(song_bytes(), bank, config());
    if (!rendered) {
        state.SkipWithError("the song did not render");
        return;
    }
    const std::vector<float>& input = rendered->samples;
    std::vector<float> copy(input.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), input.data(), input.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size() * sizeof(float)));
}
BENCHMARK(BM_MemcpyBaseline);

} // namespace
