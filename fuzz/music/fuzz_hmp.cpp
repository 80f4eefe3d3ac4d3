// Reads the input as an HMP song and as one bare track stream, and writes
// what parses as a Standard MIDI File and as FM events.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/hmp/hmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (auto track = vek_music::hmp::walk_events(input, 0); !track) (void)track.error().message();
    auto song = vek_music::Hmp::parse(input);
    if (!song) {
        (void)song.error().message();
        return 0;
    }
    auto smf = song->to_smf();
    if (!smf || smf->size() < 14) __builtin_trap();
    const auto events = song->to_opl_events();
    (void)events.events.size();
    return 0;
}
