// Reads the input as a Standard MIDI File and plays it through the sample
// synthesizer: render, diagnostic render and endless playback, checking that
// their samples agree, stay within -1 ... 1 and last as long as the song, and
// that a song that could pass the WAV limit is refused by all three.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/sms/synth.h"

namespace {

constexpr std::uint32_t rate = 8000;
// Longer songs are only checked for their refusal beyond the WAV limit; the
// harness would otherwise measure the length of the song.
constexpr std::uint64_t max_rendered = std::uint64_t{1} << 16;

// Programs 0 to 15: looped and one-shot waves, some interpolating, some
// following velocity, one without samples.
const sms_audio::InstrumentBank& bank() {
    static const sms_audio::InstrumentBank b = [] {
        sms_audio::InstrumentBank out;
        for (std::uint8_t p = 0; p < 16; ++p) {
            sms_audio::Instrument inst;
            inst.samples.resize(p == 15 ? 0 : 64u + 37u * p);
            for (std::size_t i = 0; i < inst.samples.size(); ++i)
                inst.samples[i] = static_cast<std::uint8_t>(i * (p + 3) * 7);
            inst.sample_rate = 2000u * (p + 1);
            inst.loop_start = p % 3 == 0 ? 0 : 5;
            inst.loop_end = p % 3 == 0 ? 0 : static_cast<std::uint32_t>(inst.samples.size() + p % 2);
            inst.velocity_amp = p % 2 == 0;
            inst.interpolate = p % 4 < 2;
            inst.retrigger_replaces = p % 5 == 0;
            inst.root_key = static_cast<std::uint8_t>(48 + p);
            out.insert(p, std::move(inst));
        }
        return out;
    }();
    return b;
}

// The mixer policy comes from the last byte, so that the corpus reaches each.
sms_audio::SynthConfig config_for(std::span<const std::uint8_t> input) {
    const std::uint8_t b = input.empty() ? 0 : input.back();
    sms_audio::SynthConfig c;
    c.sample_rate = rate;
    c.max_voices = static_cast<std::uint8_t>(1 + (b & 15));
    c.voice_threshold = static_cast<std::uint8_t>(b >> 4 & 7);
    c.steal_releasing = (b & 0x80) != 0;
    c.release_units = static_cast<std::uint8_t>(b & 0x3F);
    c.gain = 1.5f;
    return c;
}

template <class T> bool refused_for_length(const vek::Result<T, sms_audio::Error>& r) {
    return !r && r.error().kind() == sms_audio::Error::Kind::SongTooLong;
}

bool in_range(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float v) { return v >= -1.0f && v <= 1.0f; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto config = config_for(input);
    auto sequencer = sms_audio::Sequencer::create(input, bank(), config);
    if (!sequencer) {
        (void)sequencer.error().message();
        return 0;
    }
    // At the largest rate the release tail alone passes the WAV limit: every
    // entry point refuses at once, without rendering.
    sms_audio::SynthConfig fastest = config;
    fastest.sample_rate = 0xFFFFFFFF;
    if (!refused_for_length(sms_audio::render(input, bank(), fastest)) ||
        !refused_for_length(sms_audio::render_diag(input, bank(), fastest, {})) ||
        !refused_for_length(sms_audio::LoopRender::create(input, bank(), fastest)))
        __builtin_trap();

    const std::uint64_t length = sequencer->song_length();
    if (sequencer->longest_render() > sms_audio::max_render_samples()) {
        if (!refused_for_length(sms_audio::render(input, bank(), config))) __builtin_trap();
        return 0;
    }
    if (length > max_rendered) return 0;

    auto out = sms_audio::render(input, bank(), config);
    if (!out) __builtin_trap();
    const auto& samples = out->samples;
    if (samples.size() < length || samples.size() > length + 4 * rate || !in_range(samples)) __builtin_trap();

    sms_audio::VoiceFilter everything;
    everything.mode = 2;
    auto diag = sms_audio::render_diag(input, bank(), config, everything);
    if (!diag || diag->samples != samples || diag->clips.size() > 512 ||
        diag->clips.size() > diag->clip_count)
        __builtin_trap();

    auto loop = sms_audio::LoopRender::create(input, bank(), config);
    if (!loop) __builtin_trap();
    std::vector<float> block(1024);
    loop->fill(block);
    loop->fill(block);
    if (!in_range(block)) __builtin_trap();
    return 0;
}
