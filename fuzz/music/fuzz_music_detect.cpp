// Detection and the module gate: the container kind from the magic bytes,
// and the input brought into ProTracker form.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/detect.h"
#include "music/mod_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (auto format = vek_music::detect(input)) {
        (void)vek_music::format_name(*format);
    } else {
        (void)format.error().message();
    }
    auto module = vek_music::to_protracker_bytes(input);
    // What the gate hands on is always an "M.K." module.
    if (module && vek_music::detect(*module).value_or(vek_music::Format::Hmp) != vek_music::Format::Mod)
        __builtin_trap();
    return 0;
}
