#include "convert/convert.h"
#include "convert/not_yet_available.h"

namespace vek_convert {

using Kind = ConvertError::Kind;

Result<std::string> save_to_json(Input) {
    return vek::unexpected(not_yet_available(Kind::SaveFormat, "vek_save_to_json"));
}

Result<std::string> save_info_json(Input) {
    return vek::unexpected(not_yet_available(Kind::SaveFormat, "vek_save_info_json"));
}

Result<Bytes> save_from_json(Input) {
    return vek::unexpected(not_yet_available(Kind::SaveDocument, "vek_save_from_json"));
}

} // namespace vek_convert
