// Reads the input as a lossless dungeon document and rebuilds the file, as
// vek_dungeon_from_json does. A rebuilt file must read back, in the
// document's byte order, as the document (its seed aside, which the bodies
// overwrite), and what the road returns must be detected in that order.
// Broken invariants are not caught here, so they surface as crashes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/convert.h"
#include "dungeon/detect.h"
#include "dungeon/dungeon.h"
#include "dungeon/json/lossless.h"
#include "support/utf8.h"

using vek_dungeon::json::lossless::DungeonDump;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (!vek::utf8::is_valid(input)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = DungeonDump::from_json(text);
    if (!doc) {
        (void)doc.error().message();
        return 0;
    }
    auto bytes = doc->reconstruct();
    auto readable = doc->reconstruct_readable();
    auto road = vek_convert::dungeon_from_json(input);
    if (readable.has_value() != road.has_value()) __builtin_trap();
    if (!bytes) {
        if (readable) __builtin_trap();
        (void)bytes.error().message();
        return 0;
    }
    auto parsed = vek_dungeon::Dungeon::parse(*bytes, doc->byte_order);
    if (!parsed || parsed->to_bytes() != *bytes) __builtin_trap();
    auto back = DungeonDump::from_dungeon(*parsed);
    back.tile_block_seed = doc->tile_block_seed;
    if (!(back == *doc)) __builtin_trap();
    if (road) {
        if (*road != *bytes || vek_dungeon::detect_byte_order(*road) != doc->byte_order) __builtin_trap();
    } else {
        (void)road.error().message();
    }
    return 0;
}
