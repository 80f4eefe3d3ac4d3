#include <cstdint>
#include <string_view>

#include "convert/convert.h"
#include "convert/dungeon_detect.h"
#include "dungeon/dungeon.h"
#include "dungeon/header.h"
#include "dungeon/json/lossless.h"
#include "dungeon/json/skproject.h"

namespace vek_convert {

using Kind = ConvertError::Kind;
using vek_dungeon::ByteOrder;
using vek_dungeon::Dungeon;
using vek_dungeon::json::lossless::DungeonDump;

namespace {

// The header reads, is plausible, and the input holds the size it claims.
bool header_fits(Input data, ByteOrder order) {
    const auto header = vek_dungeon::FileHeader::parse(data, order);
    if (!header || !header->is_plausible()) return false;
    const std::uint64_t claimed = 44 + std::uint64_t{header->map_data_size} +
                                  2 * (std::uint64_t{header->text_data_size} + header->obj_list_size);
    return data.size() >= claimed;
}

Result<Dungeon> parse_detected(Input data) {
    auto order = detect_dungeon(data);
    if (!order) return vek::unexpected(std::move(order).error());
    auto dungeon = Dungeon::parse(data, *order);
    if (!dungeon) return vek::unexpected(ConvertError(Kind::DungeonFormat, dungeon.error()));
    return std::move(*dungeon);
}

} // namespace

Result<ByteOrder> detect_dungeon(Input data) {
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        if (header_fits(data, order)) return order;
    }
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
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    auto doc = DungeonDump::from_json(text);
    if (!doc) return vek::unexpected(ConvertError(Kind::JsonText, doc.error()));
    auto bytes = doc->reconstruct();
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
