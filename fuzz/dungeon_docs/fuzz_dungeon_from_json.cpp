// Reads the input as a lossless dungeon document and rebuilds the file, as
// vek_dungeon_from_json does. A rebuilt file that parses in the document's
// byte order must write back to exactly itself. Broken invariants are not
// caught here, so they surface as crashes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/convert.h"
#include "dungeon/dungeon.h"
#include "dungeon/json/lossless.h"
#include "support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (!vek::utf8::is_valid(input)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = vek_dungeon::json::lossless::DungeonDump::from_json(text);
    if (!doc) {
        (void)doc.error().message();
        return 0;
    }
    auto bytes = doc->reconstruct();
    auto road = vek_convert::dungeon_from_json(input);
    if (bytes.has_value() != road.has_value()) __builtin_trap();
    if (!bytes) {
        (void)bytes.error().message();
        return 0;
    }
    if (*bytes != *road) __builtin_trap();
    auto parsed = vek_dungeon::Dungeon::parse(*bytes, doc->byte_order);
    if (parsed && parsed->to_bytes() != *bytes) __builtin_trap();
    return 0;
}
