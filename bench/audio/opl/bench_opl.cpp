// Chip frames per second with every channel sounding, against a memcpy of the
// same number of output frames as the baseline. The x_realtime counter says
// how many times faster than the chip's own 49716 Hz the frames are made.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/opl/opl2.h"
#include "audio/opl/opl3.h"

namespace {

constexpr std::size_t block = 4096;
constexpr double chip_rate = 49716.0;

// A sustained FM voice with feedback, tremolo and vibrato: every operator
// step takes its longest path.
opl_audio::OplPatch busy_patch() {
    opl_audio::OplPatch p;
    p.modulator = {.sustaining = true,
                   .tremolo = true,
                   .vibrato = true,
                   .multiplier = 2,
                   .total_level = 12,
                   .attack_rate = 12,
                   .decay_rate = 4,
                   .sustain_level = 3};
    p.carrier = {.sustaining = true,
                 .tremolo = true,
                 .vibrato = true,
                 .multiplier = 1,
                 .attack_rate = 10,
                 .decay_rate = 3,
                 .sustain_level = 5,
                 .waveform = 1,
                 .key_scale_level = 2};
    p.feedback = 5;
    return p;
}

void sound_every_channel(opl_audio::Chip& chip) {
    for (std::size_t i = 0; i < chip.channel_count(); ++i) {
        chip.apply_patch(i, busy_patch());
        chip.set_frequency(i, static_cast<std::uint16_t>(300 + 37 * i), static_cast<std::uint8_t>(2 + i % 4));
        chip.channel(i).modulator.stage = opl_audio::EnvStage::Attack;
        chip.channel(i).carrier.stage = opl_audio::EnvStage::Attack;
    }
}

template <class ChipT> void BM_ChipFrames(benchmark::State& state) {
    ChipT chip;
    sound_every_channel(chip);
    std::vector<opl_audio::StereoFrame> out(block);
    for (auto _ : state) {
        for (auto& f : out)
            f = chip.render_frame(1.0f);
        benchmark::DoNotOptimize(out.data());
    }
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetBytesProcessed(static_cast<std::int64_t>(frames * sizeof(opl_audio::StereoFrame)));
    state.counters["x_realtime"] = benchmark::Counter(frames / chip_rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChipFrames<opl_audio::Opl2>)->Name("BM_ChipFrames/opl2");
BENCHMARK(BM_ChipFrames<opl_audio::Opl3>)->Name("BM_ChipFrames/opl3");

void BM_MemcpyBaseline(benchmark::State& state) {
    const std::vector<opl_audio::StereoFrame> in(block, {0.25f, -0.25f});
    std::vector<opl_audio::StereoFrame> out(block);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), block * sizeof(opl_audio::StereoFrame));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetBytesProcessed(static_cast<std::int64_t>(frames * sizeof(opl_audio::StereoFrame)));
}
BENCHMARK(BM_MemcpyBaseline);

} // namespace
