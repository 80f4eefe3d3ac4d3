// Reads the input as a 'snd ' resource and writes the sound as WAV.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/snd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto snd = vek_music::Snd::parse(input);
    if (!snd) {
        (void)snd.error().message();
        return 0;
    }
    const auto n = snd->samples.size();
    if (snd->samples.data() < data || snd->samples.data() + n > data + size) __builtin_trap();
    if (snd->loop_start > snd->loop_end || snd->loop_end > n) __builtin_trap();
    const auto wav = snd->to_wav();
    if (wav.size() != 44 + n + n % 2) __builtin_trap();
    return 0;
}
