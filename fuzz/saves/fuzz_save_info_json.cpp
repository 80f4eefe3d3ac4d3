// Runs the input through vek_save_info_json's and vek_save_to_json's roads.
// Every self-contained document must rebuild the input byte for byte, except
// that a beta save's bit stream always opens with its marker 7F 49 again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/convert.h"
#include "convert/save_detect.h"

namespace {

bool beta_without_marker(std::span<const std::uint8_t> input) {
    auto detected = vek_convert::detect_save(input);
    if (!detected || !detected->save.header.is_beta()) return false;
    const auto& stream = detected->save.bitstream;
    return stream.size() < 2 || stream[0] != 0x7F || stream[1] != 0x49;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto info = vek_convert::save_info_json(input);
    auto text = vek_convert::save_to_json(input);
    if (info.has_value() != text.has_value()) __builtin_trap();
    if (!text) {
        if (info.error().message() != text.error().message()) __builtin_trap();
        return 0;
    }
    auto back = vek_convert::save_from_json(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    if (!back) __builtin_trap();
    const bool same = back->size() == size && std::equal(back->begin(), back->end(), input.begin());
    if (!same && !beta_without_marker(input)) __builtin_trap();
    return 0;
}
