// Chip frames per second with every channel sounding, and a 30-second HMP
// song played by the sequencer, against a memcpy of the same number of output
// frames as the baseline. The x_realtime counter says how many times faster
// than the chip's own 49716 Hz the frames are made.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/opl/opl2.h"
#include "audio/opl/opl3.h"
#include "audio/opl/seq/sequencer.h"
#include "music/hmp/hmp.h"
#include "music/opl_bank.h"
#include "support/hmp_builder.h"
#include "support/opl_bank_builder.h"

namespace {

// Frames rendered per timed iteration in BM_ChipFrames, and the size of the baseline copy, so both
// count items the same way.
constexpr std::size_t block = 4096;
// x_realtime divides frames by the chip's own rate, and kIsRate then divides by elapsed seconds:
// 4096 frames an iteration at 10,000 iterations a second is 40,960,000 / 49716, about 824 times
// real time.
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
        // Each channel gets its own pitch and block: channel 5 takes 300 + 37 * 5 = 485 and block
        // 2 + 5 % 4 = 3, so blocks cycle through 2 to 5.
        chip.set_frequency(i, static_cast<std::uint16_t>(300 + 37 * i), static_cast<std::uint8_t>(2 + i % 4));
        chip.channel(i).modulator.stage = opl_audio::EnvStage::Attack;
        chip.channel(i).carrier.stage = opl_audio::EnvStage::Attack;
    }
}

template <class ChipT> void BM_ChipFrames(benchmark::State& state) {
    // The chip is set up once, outside the timed loop, and keeps its state from one iteration to
    // the next; only the render_frame calls are timed.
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

// An HMP event stream written event by event, each after the ticks rested
// since the previous one.
class Track {
public:
    void rest(std::uint32_t ticks) { pending_ += ticks; }
    // Writes one wait for all ticks rested since the last event and clears them, so rest(50) then
    // rest(10) become a single wait of 60; with no rest the wait is 0.
    vek_fixtures::hmp::Stream& next() {
        stream_.wait(pending_);
        pending_ = 0;
        return stream_;
    }
    std::vector<std::uint8_t> finish() { return next().end_of_track().bytes(); }

private:
    vek_fixtures::hmp::Stream stream_;
    std::uint32_t pending_ = 0;
};

// 30 seconds at 120 bpm (60 ticks a quarter): four-note chords on channels 0
// to 3 every beat, a melody on channel 4 and drums on channel 9 twice a beat.
const vek_music::OplEventList& song() {
    // Built on the first call and reused by every later one.
    static const vek_music::OplEventList events = [] {
        Track chords;
        Track melody;
        Track drums;
        for (std::uint8_t c = 0; c < 5; ++c)
            chords.next().program(c, static_cast<std::uint8_t>(c * 7));
        for (int beat = 0; beat < 60; ++beat) {
            // The root climbs two semitones every four beats and repeats every sixteen: beats 0-3
            // use 48, 4-7 use 50, 8-11 use 52, 12-15 use 54, then 48 again.
            const auto root = static_cast<std::uint8_t>(48 + (beat / 4 % 4) * 2);
            for (std::uint8_t c = 0; c < 4; ++c)
                chords.next().note_on(c, static_cast<std::uint8_t>(root + c * 4), 90);
            // 50 held plus 10 rested make one quarter of 60 ticks.
            chords.rest(50);
            for (std::uint8_t c = 0; c < 4; ++c)
                chords.next().note_off(c, static_cast<std::uint8_t>(root + c * 4), 0);
            chords.rest(10);
            for (int half = 0; half < 2; ++half) {
                // Melody keys run from 72 to 83: beat 1, half 1 gives 72 + (5 + 3) % 12 = 80.
                const auto key = static_cast<std::uint8_t>(72 + (beat * 5 + half * 3) % 12);
                melody.next().note_on(4, key, 100);
                // 25 plus 5 ticks per half, and the drums' 10 plus 20, make each half 30 ticks, so
                // these tracks also fill 60 ticks a beat and stay in step with the chords.
                melody.rest(25);
                melody.next().note_off(4, key, 0);
                melody.rest(5);
                const std::uint8_t drum = half == 0 ? 36 : 38;
                drums.next().note_on(9, drum, 110);
                drums.rest(10);
                drums.next().note_off(9, drum, 0);
                drums.rest(20);
            }
        }
        vek_fixtures::hmp::Song s;
        s.tracks = {chords.finish(), melody.finish(), drums.finish()};
        return vek_music::Hmp::parse(vek_fixtures::hmp::build(s))->to_opl_events();
    }();
    return events;
}

// Every instrument sounds: a quick attack, a held sustain and a short release,
// with multipliers and feedback varied.
const opl_audio::OplBank& bank() {
    static const opl_audio::OplBank b = [] {
        namespace fx = vek_fixtures::opl_bank;
        fx::Bank file;
        // Values vary by index: instrument 13 gets multiplier 1 + 13 % 4 = 2, output level 10 + 13
        // % 20 = 23 and feedback 13 % 8 = 5.
        for (std::size_t i = 0; i < file.instruments.size(); ++i) {
            auto& in = file.instruments[i];
            in.modulator.multiplier = static_cast<std::uint8_t>(1 + i % 4);
            in.modulator.output_level = static_cast<std::uint8_t>(10 + i % 20);
            in.carrier.release = in.modulator.release = 7;
            in.carrier.decay = 3;
            in.carrier.sustain_level = 4;
            in.feedback = static_cast<std::uint8_t>(i % 8);
        }
        const auto bytes = fx::build_bank(file);
        return *vek_music::load_bank(bytes, bytes);
    }();
    return b;
}

template <class ChipT> void BM_Song(benchmark::State& state) {
    // Room for 40 seconds, 40 * 49716 = 1,988,640 frames, so one render call can reach the end of
    // the 30-second song.
    std::vector<opl_audio::StereoFrame> out(40 * static_cast<std::size_t>(chip_rate));
    std::size_t frames = 0;
    for (auto _ : state) {
        // A fresh chip and sequencer each iteration, so every iteration plays the song from its
        // start.
        ChipT chip;
        auto seq = opl_audio::Sequencer::create(chip, song(), bank());
        // render returns the frames it wrote; they are summed because the count comes from the
        // sequencer, not from a fixed block.
        frames += seq->render(out);
        if (!seq->finished()) state.SkipWithError("the song did not end");
        benchmark::DoNotOptimize(out.data());
    }
    const auto total = static_cast<double>(frames);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetBytesProcessed(static_cast<std::int64_t>(total * sizeof(opl_audio::StereoFrame)));
    state.counters["x_realtime"] = benchmark::Counter(total / chip_rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Song<opl_audio::Opl2>)->Name("BM_Song/opl2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Song<opl_audio::Opl3>)->Name("BM_Song/opl3")->Unit(benchmark::kMillisecond);

void BM_MemcpyBaseline(benchmark::State& state) {
    const std::vector<opl_audio::StereoFrame> in(block, {0.25f, -0.25f});
    std::vector<opl_audio::StereoFrame> out(block);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), block * sizeof(opl_audio::StereoFrame));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Same frame count as BM_ChipFrames, so items per second compare directly; no x_realtime is
    // reported here.
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetBytesProcessed(static_cast<std::int64_t>(frames * sizeof(opl_audio::StereoFrame)));
}
BENCHMARK(BM_MemcpyBaseline);

} // namespace
