// The 5 × 6 bitmap font: 128 glyphs of 30 pixels, each 0 (background) or 1
// (ink). The stored form is 768 bytes, six planes of 128 bytes: byte g of
// plane r is row r of glyph g, bit 4 its leftmost pixel and bit 0 its
// rightmost (bits 5 to 7 unused).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/image/error.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_graphics::font {

// The font a size error names; there is only the main one.
enum class FontKind : std::uint8_t { Main };

// "Main".
std::string_view to_string(FontKind kind);

class FontError final : public vek::Error {
public:
    enum class Kind { PayloadSize, Io };

    static FontError payload_size(FontKind font, std::size_t got, std::size_t expected);
    // The PNG encoder's refusal of the sheet.
    static FontError io(image::OutputError inner);

    Kind kind() const { return kind_; }
    FontKind font_kind() const { return font_kind_; }
    std::size_t got() const { return got_; }
    std::size_t expected() const { return expected_; }

    std::string message() const override;
    const vek::Error* cause() const override { return io_ ? io_->cause() : nullptr; }

private:
    explicit FontError(Kind kind) : kind_(kind) {}

    Kind kind_;
    FontKind font_kind_ = FontKind::Main;
    std::size_t got_ = 0;
    std::size_t expected_ = 0;
    std::optional<image::OutputError> io_;
};

inline constexpr std::size_t glyph_count = 128;
inline constexpr std::size_t glyph_width = 5;
inline constexpr std::size_t glyph_height = 6;
inline constexpr std::size_t glyph_pixels = glyph_width * glyph_height;
inline constexpr std::size_t stored_size = glyph_height * glyph_count;

class Font {
public:
    // Reads the 768-byte stored form.
    static vek::Result<Font, FontError> parse(std::span<const std::uint8_t> payload);

    // The 30 pixels of glyph code & 0x7F, row by row.
    std::span<const std::uint8_t, glyph_pixels> glyph(std::uint8_t code) const;
    // Every glyph's pixels, glyph after glyph.
    const std::array<std::uint8_t, glyph_count * glyph_pixels>& pixels() const { return pixels_; }

    // A PNG sheet of 16 × 8 cells of (gap + 5) × (gap + 6) pixels, glyph i in
    // column i mod 16 and row i div 16, in its cell's top-left corner; black
    // background (index 0), white ink (index 1). A gap whose sheet would hold
    // more than 2^32 − 1 pixels is refused like any refusal of the encoder.
    vek::Result<std::vector<std::uint8_t>, FontError> to_png_sheet(std::uint32_t gap) const;

private:
    Font() = default;
    std::array<std::uint8_t, glyph_count * glyph_pixels> pixels_{};
};

} // namespace vek_graphics::font

namespace vek_graphics {
using font::Font;
using font::FontError;
} // namespace vek_graphics
