/*
 * Builds ImageError values for each decoder failure and turns them into messages. Each factory
 * stores the numbers its message shows in a four-slot array. message() reads those slots by
 * position, so a factory's slot order has to match its format string. The file also holds the
 * names of PassthroughKind and the two OutputError constructors.
 */
#include "graphics/image/error.h"

#include <fmt/format.h>

#include "support/internal_failure.h"

namespace vek_graphics::image {

std::string_view to_string(PassthroughKind kind) {
    // The switch covers every enumerator; falling out of it means the value was outside the enum.
    switch (kind) {
    case PassthroughKind::Bits8:
        return "Bits8";
    case PassthroughKind::Bits4:
        return "Bits4";
    case PassthroughKind::FmTownsU4:
        return "FmTownsU4";
    }
    vek::fail_internal("unknown PassthroughKind");
}

ImageError ImageError::truncated(std::uint64_t needed, std::uint64_t length) {
    return ImageError(Kind::Truncated, {needed, length});
}

ImageError ImageError::passthrough_size(PassthroughKind kind, std::uint16_t width, std::uint16_t height,
                                        std::uint64_t length) {
    // Slots 0-2 hold width, height and payload length. The kind is kept outside the array, and
    // operator== compares it too.
    ImageError e(Kind::PassthroughSize, {width, height, length});
    e.passthrough_kind_ = kind;
    return e;
}

ImageError ImageError::passthrough_bit_depth(std::uint16_t marker) {
    return ImageError(Kind::PassthroughBitDepth, {marker});
}

ImageError ImageError::unsupported_mode(std::uint8_t mode) {
    return ImageError(Kind::UnsupportedMode, {mode});
}

ImageError ImageError::unknown_opcode(std::uint8_t opcode) {
    return ImageError(Kind::UnknownOpcode, {opcode});
}

ImageError ImageError::lz77_distance(std::uint32_t distance, std::uint64_t position) {
    return ImageError(Kind::Lz77Distance, {distance, position});
}

ImageError ImageError::pixel_count(std::uint64_t decoded, std::uint64_t expected) {
    return ImageError(Kind::PixelCount, {decoded, expected});
}

ImageError ImageError::overlay_size(Size overlay, Size underlay) {
    // Each pair is laid out flat: overlay width and height in slots 0-1, then underlay width and
    // height in slots 2-3.
    return ImageError(Kind::OverlaySize, {overlay.first, overlay.second, underlay.first, underlay.second});
}

std::string ImageError::message() const {
    // Slots a factory does not set are 0, from the constructor's default argument.
    const auto [a, b, c, d] = values_;
    switch (kind_) {
    case Kind::Truncated:
        return fmt::format("image payload truncated: needed {} bytes, got {}", a, b);
    case Kind::PassthroughSize:
        return fmt::format("Y-mark = -32 passthrough size mismatch ({}): width={} height={} payload_len={}",
                           to_string(passthrough_kind_), a, b, c);
    case Kind::PassthroughBitDepth:
        // The marker is printed as four hex digits, so a marker of 16 reads as 0x0010.
        return fmt::format("Y-mark = -32 passthrough bit-depth marker 0x{:04x} is not 0x0004 or 0x0008", a);
    case Kind::UnsupportedMode:
        return fmt::format("8-bit compression mode {} not yet supported (only modes 2 and 3 are)", a);
    case Kind::UnknownOpcode:
        return fmt::format(
            "FM-Towns C4towns unknown opcode 0x{:01x} (only 0x0..0x9, 0xA..0xD, 0xF are defined)", a);
    case Kind::Lz77Distance:
        return fmt::format("LZ77 back-reference distance {} exceeds output position {}", a, b);
    case Kind::PixelCount:
        return fmt::format("decoded {} pixels but width \u00d7 height = {}", a, b);
    case Kind::OverlaySize:
        return fmt::format(
            "overlay dimensions ({}, {}) don't match underlay ({}, {}); overlays must composite "
            "over a same-size base",
            a, b, c, d);
    }
    // This is reached only if kind_ holds a value outside Kind, since every case returns.
    vek::fail_internal("unknown ImageError kind");
}

OutputError OutputError::palette() {
    // The text is fixed; read_palette checks only the entry count, and any other count gives this
    // error.
    return OutputError(Kind::Palette, "palette must be 16 (console-family) or 256 (PC-family) entries");
}

OutputError OutputError::encoder(std::string text) { return OutputError(Kind::Encoder, std::move(text)); }

} // namespace vek_graphics::image
