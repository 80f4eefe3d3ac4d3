/*
 * Converts the stored font planes into one byte per pixel and renders them as a PNG sheet. Parse
 * fills pixels_ with glyph g's 30 pixels at offset 30 × g, row by row. glyph hands out a
 * fixed-size view into that array, and to_png_sheet copies those views into a palette-indexed
 * canvas before encoding it. Size and encoder failures both reach the caller as FontError.
 */
#include "graphics/font.h"

#include <fmt/format.h>

#include <limits>

#include "graphics/image/png.h"
#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_graphics::font {

namespace {

constexpr std::size_t sheet_columns = 16;
// 128 glyphs over 16 columns gives 8 rows.
constexpr std::size_t sheet_rows = glyph_count / sheet_columns;
// Black background, white ink.
constexpr std::array<std::uint8_t, 6> sheet_colours = {0, 0, 0, 255, 255, 255};

// The sheet's side: `cells` cells of `glyph_side` + gap pixels, when it fits 32 bits.
std::optional<std::uint32_t> sheet_side(std::size_t cells, std::size_t glyph_side, std::uint32_t gap) {
    // The product is computed in 64 bits so that even the largest gap cannot wrap. For example, a
    // gap of 1 gives a width of 16 × 6 = 96 and a height of 8 × 7 = 56.
    const std::uint64_t side = cells * (std::uint64_t{gap} + glyph_side);
    if (side > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(side);
}

} // namespace

std::string_view to_string(FontKind kind) {
    switch (kind) {
    case FontKind::Main:
        return "Main";
    }
    vek::fail_internal("unknown FontKind");
}

FontError FontError::payload_size(FontKind font, std::size_t got, std::size_t expected) {
    FontError e(Kind::PayloadSize);
    e.font_kind_ = font;
    e.got_ = got;
    e.expected_ = expected;
    return e;
}

FontError FontError::io(image::OutputError inner) {
    FontError e(Kind::Io);
    e.io_.emplace(std::move(inner));
    return e;
}

std::string FontError::message() const {
    switch (kind_) {
    case Kind::PayloadSize:
        return fmt::format("font payload size mismatch for {}: got {} bytes, expected {}",
                           to_string(font_kind_), got_, expected_);
    case Kind::Io:
        return io_->message();
    }
    vek::fail_internal("unknown FontError kind");
}

vek::Result<Font, FontError> Font::parse(std::span<const std::uint8_t> payload) {
    // Any other length, shorter or longer, is refused before reading.
    if (payload.size() != stored_size)
        return vek::unexpected(FontError::payload_size(FontKind::Main, payload.size(), stored_size));
    Font font;
    for (std::size_t g = 0; g < glyph_count; ++g) {
        for (std::size_t r = 0; r < glyph_height; ++r) {
            // Plane r starts at byte 128 × r, so row 2 of glyph 65 is payload[321].
            const std::uint8_t row = payload[glyph_count * r + g];
            for (std::size_t x = 0; x < glyph_width; ++x)
                font.pixels_[glyph_pixels * g + glyph_width * r + x] = row >> (glyph_width - 1 - x) & 1;
        }
    }
    return font;
}

std::span<const std::uint8_t, glyph_pixels> Font::glyph(std::uint8_t code) const {
    // Codes 128 to 255 alias codes 0 to 127, for example 0xC1 shows glyph 0x41.
    const std::size_t g = code & 0x7F;
    return std::span<const std::uint8_t, glyph_pixels>(pixels_.data() + glyph_pixels * g, glyph_pixels);
}

vek::Result<std::vector<std::uint8_t>, FontError> Font::to_png_sheet(std::uint32_t gap) const {
    const auto width = sheet_side(sheet_columns, glyph_width, gap);
    const auto height = sheet_side(sheet_rows, glyph_height, gap);
    // The area is absent when either side or their product does not fit, and it is reported as an
    // encoder refusal.
    const auto area = width && height ? vek::checked_mul(*width, *height) : std::nullopt;
    if (!area) {
        return vek::unexpected(FontError::io(image::OutputError::encoder(
            fmt::format("font sheet with gap {} would hold more than 4294967295 pixels", gap))));
    }
    // Gap pixels are never written, so they keep the background index 0 from the zero-filled
    // sheet.
    const std::size_t cell_width = glyph_width + gap;
    const std::size_t cell_height = glyph_height + gap;
    std::vector<std::uint8_t> sheet(*area, 0);
    for (std::size_t i = 0; i < glyph_count; ++i) {
        // For i = 65 with a gap of 1, the cell starts at x0 = 6 and y0 = 28.
        const std::size_t x0 = cell_width * (i % sheet_columns);
        const std::size_t y0 = cell_height * (i / sheet_columns);
        const auto pixels = glyph(static_cast<std::uint8_t>(i));
        for (std::size_t y = 0; y < glyph_height; ++y) {
            const auto row = pixels.subspan(glyph_width * y, glyph_width);
            // Each glyph row lands at offset (y0 + y) × width + x0 in the row-major sheet.
            std::copy(row.begin(), row.end(),
                      sheet.begin() + static_cast<std::ptrdiff_t>((y0 + y) * *width + x0));
        }
    }
    // The sheet holds only indices 0 and 1, which map to the black and white entries of
    // sheet_colours.
    auto png = image::encode_indexed_png(*width, *height, sheet, sheet_colours, {});
    // Encoder failures are wrapped as Io, so cause comes from the encoder's error.
    if (!png) return vek::unexpected(FontError::io(std::move(png).error()));
    return std::move(*png);
}

} // namespace vek_graphics::font
