// Runs the input through vek_dungeon_skproject_json's road: detection, parse
// and export. Whatever is exported must be one well-formed JSON document.
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/convert.h"
#include "support/json/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = vek_convert::dungeon_skproject_json(std::span<const std::uint8_t>(data, size));
    if (!text) {
        (void)text.error().message();
        return 0;
    }
    if (!vek::json::check_document(*text)) __builtin_trap();
    return 0;
}
