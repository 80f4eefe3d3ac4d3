// The errors of images: ImageError, the decoders' error with one variant per
// failure, and OutputError, the text error of the RGB, palette and PNG
// operations. Neither has a cause.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "support/error.h"

namespace vek_graphics::image {

// The kind of a raw payload named in a size error.
enum class PassthroughKind : std::uint8_t {
    // Format-5 raw 8-bit pixels.
    Bits8,
    // Format-5 raw 4-bit pixels with a colour map.
    Bits4,
    // Format-4 raw rows.
    FmTownsU4,
};

// "Bits8", "Bits4" or "FmTownsU4".
std::string_view to_string(PassthroughKind kind);

class ImageError final : public vek::Error {
public:
    enum class Kind {
        Truncated,
        PassthroughSize,
        PassthroughBitDepth,
        UnsupportedMode,
        UnknownOpcode,
        Lz77Distance,
        PixelCount,
        OverlaySize,
    };
    using Size = std::pair<std::uint16_t, std::uint16_t>;

    static ImageError truncated(std::uint64_t needed, std::uint64_t length);
    static ImageError passthrough_size(PassthroughKind kind, std::uint16_t width, std::uint16_t height,
                                       std::uint64_t length);
    static ImageError passthrough_bit_depth(std::uint16_t marker);
    static ImageError unsupported_mode(std::uint8_t mode);
    static ImageError unknown_opcode(std::uint8_t opcode);
    static ImageError lz77_distance(std::uint32_t distance, std::uint64_t position);
    static ImageError pixel_count(std::uint64_t decoded, std::uint64_t expected);
    // The overlay's (width, height), then the underlay's.
    static ImageError overlay_size(Size overlay, Size underlay);

    Kind kind() const { return kind_; }
    // The variant's numbers in the order its message shows them, a pair
    // taking two places (unused ones 0).
    const std::array<std::uint64_t, 4>& values() const { return values_; }
    // The kind of a PassthroughSize.
    PassthroughKind passthrough_kind() const { return passthrough_kind_; }

    std::string message() const override;
    bool operator==(const ImageError& other) const {
        return kind_ == other.kind_ && values_ == other.values_ &&
               passthrough_kind_ == other.passthrough_kind_;
    }

private:
    explicit ImageError(Kind kind, std::array<std::uint64_t, 4> values = {}) : kind_(kind), values_(values) {}

    Kind kind_;
    std::array<std::uint64_t, 4> values_;
    PassthroughKind passthrough_kind_ = PassthroughKind::Bits8;
};

// A refusal of the RGB, palette or PNG operations: the palette message, or
// the PNG encoder's own text.
class OutputError final : public vek::Error {
public:
    enum class Kind { Palette, Encoder };

    static OutputError palette();
    static OutputError encoder(std::string text);

    Kind kind() const { return kind_; }
    std::string message() const override { return text_; }

private:
    OutputError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

} // namespace vek_graphics::image

namespace vek_graphics {
using image::ImageError;
} // namespace vek_graphics
