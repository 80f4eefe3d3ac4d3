#include "convert/convert.h"
#include "convert/not_yet_available.h"

namespace vek_convert {

using Kind = ConvertError::Kind;

Result<std::string> graphics_header_json(Input) {
    return vek::unexpected(not_yet_available(Kind::GraphicsFormat, "vek_graphics_header_json"));
}

Result<Bytes> graphics_decode_png(Input, std::uint8_t, std::uint8_t, std::uint8_t) {
    return vek::unexpected(not_yet_available(Kind::GraphicsFormat, "vek_graphics_decode_png"));
}

} // namespace vek_convert
