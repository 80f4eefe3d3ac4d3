#include "convert/convert.h"
#include "graphics/archive.h"
#include "graphics/error.h"
#include "support/internal_failure.h"
#include "support/json/writer.h"

namespace vek_convert {

namespace {

struct ArchiveHeader {
    std::uint16_t format_version = 0;
    bool big_endian = false;
    std::uint16_t entry_count = 0;
};

// The first four bytes alone: the signature word and the entry count, in the
// byte order that the signature's top bit gives (byte 1's first).
Result<ArchiveHeader> read_header(Input data) {
    if (data.size() < 4) return vek::unexpected(vek_graphics::Error::truncated(4, data.size()));
    const unsigned b0 = data[0];
    const unsigned b1 = data[1];
    const unsigned b2 = data[2];
    const unsigned b3 = data[3];
    if ((b1 & 0x80) != 0)
        return ArchiveHeader{static_cast<std::uint16_t>((b1 << 8 | b0) & 0x7FFF), false,
                             static_cast<std::uint16_t>(b3 << 8 | b2)};
    if ((b0 & 0x80) != 0)
        return ArchiveHeader{static_cast<std::uint16_t>((b0 << 8 | b1) & 0x7FFF), true,
                             static_cast<std::uint16_t>(b2 << 8 | b3)};
    return vek::unexpected(vek_graphics::Error::signature(static_cast<std::uint16_t>(b1 << 8 | b0)));
}

} // namespace

Result<std::string> graphics_header_json(Input data) {
    auto header = read_header(data);
    if (!header) return vek::unexpected(std::move(header).error());
    std::string out;
    vek::json::Writer w(out);
    w.begin_object();
    w.key("format_version");
    w.number(header->format_version);
    w.key("byte_order");
    w.string(header->big_endian ? "BE" : "LE");
    w.key("entry_count");
    w.number(header->entry_count);
    w.end_object();
    return out;
}

Result<Bytes> graphics_decode_png(Input data, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) {
    auto archive = vek_graphics::Archive::parse(data);
    if (!archive) return vek::unexpected(archive.error());
    auto decoded = archive->decode_image(cls1, cls2, cls4);
    if (!decoded) return vek::unexpected(ConvertError::image_decode(decoded.error().message()));
    if (!*decoded) return vek::unexpected(ConvertError::no_image_record());
    const auto& [image, palette] = **decoded;
    // Writing a decoded image into memory is expected to succeed; a refusal
    // (an image of zero width or height among them) is a broken invariant.
    auto png = image.to_png(palette);
    if (!png) vek::fail_internal("PNG writer refused a decoded image: " + png.error().message());
    return std::move(*png);
}

} // namespace vek_convert
