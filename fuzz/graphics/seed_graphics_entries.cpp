// Writes seed inputs for fuzz_graphics_entries: builder-made archives with
// champions, texts in several languages, sounds in both forms, a font, a
// creature frame table, object colour tables and sprite offsets, and a few
// of those payloads on their own.
#include <array>
#include <cstdint>
#include <vector>

#include "../seed_corpus.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using Bytes = std::vector<std::uint8_t>;

// Every third byte of a 128 by 30 grid is 1 (indices 0, 3, 6, ...) and the rest are 0; the same
// font is also written as font.bin on its own.
Bytes font() {
    Bytes pixels(128 * 30);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i % 3 == 0);
    return fx::font_planes(pixels);
}

// Copies exactly the first 16 characters and appends a zero, 17 bytes in all; the text must hold
// at least 16 characters.
Bytes lut(const char* text) {
    Bytes out(text, text + 16);
    out.push_back(0);
    return out;
}

Bytes entries_archive(fx::Order order, bool sound_header) {
    fx::ArchiveBuilder b(order);
    // Flag 0x60 is set exactly when the champions' sounds below are built in header form rather
    // than console form.
    b.feature_flags(sound_header ? 0x60 : 0x00);
    std::array<std::uint16_t, 26> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 977 + 3);
    const Bytes pixels = fx::sample_pixels(6, 5, 16, 2);
    for (std::uint8_t c = 0; c < 2; ++c) {
        b.add(22, c, 8, 0, fx::champion_stats(words, order));
        b.add(22, c, 5, 24, fx::dt_text("Nabi .Z007 \x01!"));
        b.image(22, c, 0, fx::raw8(6, 5, pixels, order, -32));
        b.image(22, c, 1, fx::nibble4(6, 5, pixels, order));
        b.add(22, c, 2, 130, sound_header ? fx::sound(11025, pixels, order) : fx::console_sound(pixels));
        // Items 8 to 11 each get two text entries under one key: a plain one and a scrambled one
        // passed 0x20.
        for (std::uint8_t g = 8; g < 12; ++g) {
            b.add(22, c, 5, g, fx::dt_text("SWING:EX=12 DM-3 SK2"));
            b.add(22, c, 5, g, fx::scramble(Bytes{0x82, 0xA0, ':', 'L', 'V', '=', '4', 0}), 0x20);
        }
    }
    b.add(3, 0, 5, 0, fx::dt_text("The door is locked.Z012"));
    // A second text under the same key as the English one, passed 0x30.
    b.add(3, 0, 5, 0, fx::dt_text("Die T\xC3\xBCr ist verschlossen"), 0x30);
    b.add(1, 0, 7, 10, Bytes(70, 0x21));
    b.add(28, 0, 8, 0, font());
    b.palette(16, 2, 0, fx::palette16(5));
    b.add_inline(11, 9, 11, 0, 1);
    b.add(11, 9, 14, 3, lut("-f-0--3---------"));
    const Bytes small = fx::sample_pixels(4, 2, 16, 3);
    // The same 4 by 2 pixels serve this raw4 image and the lz77 image below.
    b.image(16, 2, 0, fx::raw4(4, 2, small, {}, order, -32));
    b.add_inline(16, 2, 12, 0, 0x05FB);
    b.image(15, 1, 249, fx::lz77(4, 2, small, 2, {0xFE, 0x03}, order));
    b.add_inline(15, 1, 11, 4, 9);
    return b.build();
}

} // namespace

int main(int argc, char** argv) {
    return seed_corpus::write_corpus(
        argc, argv,
        {
            {"entries_le_header.dat", entries_archive(fx::Order::Little, true)},
            {"entries_be_header.dat", entries_archive(fx::Order::Big, true)},
            {"entries_le_console.dat", entries_archive(fx::Order::Little, false)},
            {"text.bin", fx::dt_text("A\x01'B.Z012")},
            {"font.bin", font()},
            {"lut.bin", lut("FEDCBA9876543210")},
            {"frames.bin", Bytes(28, 7)},
        });
}
