// Runs the input through vek_dungeon_to_json's road. Every document it writes
// must read back and rebuild the input byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto text = vek_convert::dungeon_to_json(input);
    if (!text) {
        (void)text.error().message();
        return 0;
    }
    auto back = vek_convert::dungeon_from_json(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    if (!back || back->size() != size || !std::equal(back->begin(), back->end(), input.begin()))
        __builtin_trap();
    return 0;
}
