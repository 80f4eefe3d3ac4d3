#include "convert/convert.h"
#include "convert/not_yet_available.h"

namespace vek_convert {

using Kind = ConvertError::Kind;

Result<std::string> ftl_info_json(Input) {
    return vek::unexpected(not_yet_available(Kind::FtlFormat, "vek_ftl_info_json"));
}

Result<bool> ftl_roundtrip_ok(Input) {
    return vek::unexpected(not_yet_available(Kind::FtlFormat, "vek_ftl_roundtrip_ok"));
}

} // namespace vek_convert
