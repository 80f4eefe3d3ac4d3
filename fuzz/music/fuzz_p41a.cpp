// Reads the input as a P41A packed module and writes it as ProTracker.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/detect.h"
#include "music/mod_p41.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto packed = vek_music::ModP41::parse(input);
    if (!packed) {
        (void)packed.error().message();
        return 0;
    }
    const auto module = packed->to_protracker();
    if (module.size() != packed->depacked_len()) __builtin_trap();
    if (vek_music::detect(module).value_or(vek_music::Format::Hmp) != vek_music::Format::Mod)
        __builtin_trap();
    return 0;
}
