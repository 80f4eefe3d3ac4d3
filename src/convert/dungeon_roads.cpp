/*
 * Dungeon conversions: the byte order is detected, the file is parsed in that order, and the
 * parsed dungeon is written as lossless JSON or as skproject JSON, while the reverse road reads
 * lossless JSON text and rebuilds file bytes. Each stage's failure is wrapped under its own
 * ConvertError kind, so the caller can tell which stage refused the input.
 */
#include <string_view>

#include "convert/convert.h"
#include "convert/dungeon_detect.h"
#include "dungeon/detect.h"
#include "dungeon/dungeon.h"
#include "dungeon/json/lossless.h"
#include "dungeon/json/skproject.h"

namespace vek_convert {

using Kind = ConvertError::Kind;
using vek_dungeon::ByteOrder;
using vek_dungeon::Dungeon;
using vek_dungeon::json::lossless::DungeonDump;

namespace {

// Shared by both dumps: a detection failure passes through unchanged as UnrecognizedDungeon, while
// a parse failure in the detected order becomes DungeonFormat.
Result<Dungeon> parse_detected(Input data) {
    auto order = detect_dungeon(data);
    if (!order) return vek::unexpected(std::move(order).error());
    auto dungeon = Dungeon::parse(data, *order);
    if (!dungeon) return vek::unexpected(ConvertError(Kind::DungeonFormat, dungeon.error()));
    return std::move(*dungeon);
}

} // namespace

Result<ByteOrder> detect_dungeon(Input data) {
    if (const auto order = vek_dungeon::detect_byte_order(data)) return *order;
    return vek::unexpected(ConvertError::unrecognized_dungeon());
}

Result<std::string> dungeon_to_json(Input data) {
    auto dungeon = parse_detected(data);
    if (!dungeon) return vek::unexpected(std::move(dungeon).error());
    auto text = DungeonDump::from_dungeon(*dungeon).to_pretty_json();
    if (!text) return vek::unexpected(ConvertError(Kind::DungeonDocument, text.error()));
    return std::move(*text);
}

// The export has already made sure that the input is UTF-8.
Result<Bytes> dungeon_from_json(Input data) {
    // The bytes are viewed as text, not copied; text that is not valid JSON is reported as
    // JsonText, and a well-formed document that cannot be rebuilt is reported as DungeonDocument.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    auto doc = DungeonDump::from_json(text);
    if (!doc) return vek::unexpected(ConvertError(Kind::JsonText, doc.error()));
    auto bytes = doc->reconstruct_readable();
    if (!bytes) return vek::unexpected(ConvertError(Kind::DungeonDocument, bytes.error()));
    return std::move(*bytes);
}

Result<std::string> dungeon_skproject_json(Input data) {
    auto dungeon = parse_detected(data);
    if (!dungeon) return vek::unexpected(std::move(dungeon).error());
    auto text = vek_dungeon::json::skproject::dump_dungeon(*dungeon);
    if (!text) return vek::unexpected(ConvertError(Kind::SkprojectDump, text.error()));
    return std::move(*text);
}

} // namespace vek_convert
