#include "convert/convert.h"
#include "convert/not_yet_available.h"

namespace vek_convert {

using Kind = ConvertError::Kind;

Result<std::string> dungeon_to_json(Input) {
    return vek::unexpected(not_yet_available(Kind::DungeonFormat, "vek_dungeon_to_json"));
}

Result<Bytes> dungeon_from_json(Input) {
    return vek::unexpected(not_yet_available(Kind::DungeonDocument, "vek_dungeon_from_json"));
}

Result<std::string> dungeon_skproject_json(Input) {
    return vek::unexpected(not_yet_available(Kind::DungeonFormat, "vek_dungeon_skproject_json"));
}

} // namespace vek_convert
