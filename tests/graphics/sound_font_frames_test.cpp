// Sound effects in both stored forms and as WAV files, the archive's sound
// sequence, the font and its PNG sheet, palettes as text, and the creature
// frame table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/archive.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "parsed_archive.h"
#include "png_check.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::Archive;
using vek_graphics::Font;
using vek_graphics::FontError;
using vek_graphics::Palette16;
using vek_graphics::PalIrgb;
using vek_graphics::Sfx;
using Bytes = std::vector<std::uint8_t>;
using fx::Order;

using vek_graphics_tests::parsed;

Bytes bytes_of(std::span<const std::uint8_t> v) { return Bytes(v.begin(), v.end()); }

void put32le(Bytes& out, std::uint32_t v) {
    fx::put16(out, static_cast<std::uint16_t>(v & 0xFFFF), Order::Little);
    fx::put16(out, static_cast<std::uint16_t>(v >> 16), Order::Little);
}

// An 8-bit mono WAV file as the RIFF/WAVE layout describes it.
Bytes wav8(std::uint32_t rate, const Bytes& body) {
    // RIFF chunks are padded to even length, so an odd body gets one zero byte that counts in the
    // RIFF size but not in the data size.
    const std::uint32_t pad = body.size() % 2;
    Bytes out = {'R', 'I', 'F', 'F'};
    // 36 covers "WAVE", the 24-byte fmt chunk and the data chunk's 8-byte header.
    put32le(out, static_cast<std::uint32_t>(36 + body.size() + pad));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32le(out, 16);
    // PCM format 1 and one channel; the byte rate equals the sample rate and the block is one
    // byte, because each sample is one unsigned byte.
    fx::put16(out, 1, Order::Little);
    fx::put16(out, 1, Order::Little);
    put32le(out, rate);
    put32le(out, rate);
    fx::put16(out, 1, Order::Little);
    fx::put16(out, 8, Order::Little);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32le(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad != 0) out.push_back(0);
    return out;
}

TEST(Sfx, ReadsTheFormTheFlagsSelect) {
    struct Case {
        const char* what;
        Bytes payload;
        bool big_endian;
        std::uint16_t flags;
        // Nothing when the payload lacks the form.
        std::optional<std::pair<std::uint16_t, Bytes>> sound;
    };
    const Bytes samples = {0x80, 0x00, 0x7F};
    // The header form: bytes 0–1 are the rate in the archive's byte order (0x2B11 is 11025, 0x112B
    // is 4395), then the mark 08 01 00 00 matched as raw bytes in either order, then the samples.
    // Only flag bit 0x20 selects it, so 0xDF still gives the console form, which needs two leading
    // bytes and always reports 5500.
    const std::vector<Case> cases = {
        {"header, little-endian rate",
         {0x11, 0x2B, 0x08, 0x01, 0x00, 0x00, 0x80, 0x00, 0x7F},
         false,
         0x20,
         std::pair{std::uint16_t{11025}, samples}},
        {"header, big-endian rate",
         {0x11, 0x2B, 0x08, 0x01, 0x00, 0x00, 0x80, 0x00, 0x7F},
         true,
         0x20,
         std::pair{std::uint16_t{4395}, samples}},
        {"header only", fx::sound(8000, {}, Order::Big), true, 0xFF, std::pair{std::uint16_t{8000}, Bytes{}}},
        {"the mark is compared byte by byte",
         {0x11, 0x2B, 0x08, 0x01, 0x00, 0x01},
         false,
         0x20,
         std::nullopt},
        {"the mark in the other byte order", {0x11, 0x2B, 0x01, 0x08, 0x00, 0x00}, true, 0x20, std::nullopt},
        {"five bytes", {0x11, 0x2B, 0x08, 0x01, 0x00}, false, 0x20, std::nullopt},
        {"console form", fx::console_sound(samples), false, 0x00, std::pair{std::uint16_t{5500}, samples}},
        {"console form: other bits do not count", fx::console_sound(samples), true, 0xDF,
         std::pair{std::uint16_t{5500}, samples}},
        {"console form, no samples", {0x01, 0x02}, false, 0, std::pair{std::uint16_t{5500}, Bytes{}}},
        {"console form, one byte", {0x01}, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto sfx = Sfx::parse_with_flags(c.payload, c.big_endian, c.flags);
        ASSERT_EQ(sfx.has_value(), c.sound.has_value()) << c.what;
        if (!sfx) continue;
        EXPECT_EQ(sfx->sample_rate, c.sound->first) << c.what;
        EXPECT_EQ(bytes_of(sfx->body), c.sound->second) << c.what;
        // The body is a view of the payload.
        EXPECT_EQ(sfx->body.data() + sfx->body.size(), c.payload.data() + c.payload.size()) << c.what;
    }
    // parse reads only the header form and refuses a console payload, while parse_console accepts
    // a header-form payload.
    EXPECT_FALSE(Sfx::parse(fx::console_sound(samples), false));
    EXPECT_TRUE(Sfx::parse_console(fx::sound(11025, samples, Order::Little)));
}

TEST(Sfx, WritesUnsignedSamplesAsWav) {
    const Bytes payload = fx::sound(11025, Bytes{0x80, 0x00, 0x7F}, Order::Little);
    const auto sfx = Sfx::parse(payload, false);
    ASSERT_TRUE(sfx);
    // Adding 0x80 modulo 256 turns the stored samples into the unsigned bytes 8-bit WAV uses:
    // 0x80, 0x00, 0x7F become 0x00, 0x80, 0xFF.
    EXPECT_EQ(sfx->unsigned_body(), (Bytes{0x00, 0x80, 0xFF}));
    const Bytes wav = sfx->to_wav();
    EXPECT_EQ(wav, wav8(11025, {0x00, 0x80, 0xFF}));
    // 44 header bytes, 3 samples and 1 pad byte; an empty body gives the bare 44.
    EXPECT_EQ(wav.size(), 48u);

    const Bytes empty = fx::sound(22050, {}, Order::Big);
    EXPECT_EQ(Sfx::parse(empty, true)->to_wav(), wav8(22050, {}));
    EXPECT_EQ(Sfx::parse(empty, true)->to_wav().size(), 44u);
}

TEST(Sfx, ArchiveSequenceVisitsEachSoundPayloadOnceInOrder) {
    for (const Order order : {Order::Little, Order::Big}) {
        for (const bool header : {false, true}) {
            fx::ArchiveBuilder b(order);
            const Bytes samples = {1, 2, 3};
            auto sound = [&](std::uint16_t rate) {
                return header ? fx::sound(rate, samples, order) : fx::console_sound(samples);
            };
            // late's payload is added before early's, but its first entry comes after, so the
            // expected list shows the sequence follows payload order, not entry order.
            const auto late = b.add_payload(sound(7000));
            const auto early = b.add(4, 0, 2, 1, sound(9000));
            b.add_entry({4, 1, 2, 0, 0, 0, late});
            b.add_entry({4, 2, 2, 0, 0, 0, early}); // repeated: visited once
            b.add_entry({4, 3, 2, 0, 0, 0, 40});    // past the payloads
            const auto broken = b.add(4, 4, 2, 0, Bytes{0x01});
            b.add(4, 5, 5, 0, fx::dt_text("not a sound"));
            if (header) b.feature_flags(0x20);
            const Bytes input = b.build();
            const Archive archive = parsed(input);

            auto sounds = archive.iter_sfx();
            // Only sound entries count, each index once: the type-5 text entry is absent, while
            // 40, which names no payload, and the one-byte broken payload are listed and yield no
            // sound.
            EXPECT_EQ(sounds.indices(), (std::vector<std::uint16_t>{late, early, broken, 40}));
            // The sequence carries the archive's flags and byte order, so each payload is read in
            // the form they select.
            EXPECT_EQ(sounds.feature_flags(), header ? 0x20 : 0);
            EXPECT_EQ(sounds.big_endian(), order == Order::Big);
            std::vector<std::pair<std::uint16_t, std::optional<std::uint16_t>>> seen;
            while (auto item = sounds.next()) {
                if (item->sfx) {
                    EXPECT_EQ(bytes_of(item->sfx->body), samples);
                }
                seen.emplace_back(item->index,
                                  item->sfx ? std::optional(item->sfx->sample_rate) : std::nullopt);
            }
            // Without flag 0x20 the console form is read, and its rate is always 5500.
            const std::uint16_t late_rate = header ? 7000 : 5500;
            const std::uint16_t early_rate = header ? 9000 : 5500;
            EXPECT_EQ(
                seen,
                (std::vector<std::pair<std::uint16_t, std::optional<std::uint16_t>>>{
                    {late, late_rate}, {early, early_rate}, {broken, std::nullopt}, {40, std::nullopt}}));
            EXPECT_FALSE(sounds.next());
        }
    }
}

// 128 glyphs with different pixels each.
Bytes glyph_pixels() {
    // 128 glyphs of 5×6 pixels, each 0 or 1. Since 7·30 is a multiple of 5, every glyph would be
    // the same without the i / 30 · 3 term. Glyph 0's pixel 0 is set because 0 % 5 < 2; pixel 1 is
    // clear because 7 % 5 = 2.
    Bytes out(128 * 30);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>((i * 7 + i / 30 * 3) % 5 < 2);
    return out;
}

TEST(Font, ReadsTheSixPlanes) {
    const Bytes pixels = glyph_pixels();
    const auto font = Font::parse(fx::font_planes(pixels));
    ASSERT_TRUE(font) << font.error().message();
    EXPECT_EQ(bytes_of(font->pixels()), pixels);
    // glyph(code) returns glyph code % 128, so codes 128–255 repeat codes 0–127.
    for (unsigned code = 0; code < 256; ++code) {
        const std::size_t g = code % 128;
        EXPECT_EQ(bytes_of(font->glyph(static_cast<std::uint8_t>(code))),
                  Bytes(pixels.begin() + static_cast<std::ptrdiff_t>(30 * g),
                        pixels.begin() + static_cast<std::ptrdiff_t>(30 * g + 30)));
    }
    // Bits 5 to 7 are not read.
    const auto ink = Font::parse(Bytes(768, 0xFF));
    ASSERT_TRUE(ink);
    EXPECT_EQ(bytes_of(ink->glyph('A')), Bytes(30, 1));
    // 0x1F sets exactly bits 0–4, so every pixel is 1; 0xE0 sets only bits 5–7, so every pixel is
    // 0.
    EXPECT_EQ(bytes_of(Font::parse(Bytes(768, 0x1F))->pixels()), Bytes(128 * 30, 1));
    EXPECT_EQ(bytes_of(Font::parse(Bytes(768, 0xE0))->pixels()), Bytes(128 * 30, 0));
}

TEST(Font, RefusesAnyOtherSize) {
    // Only exactly 768 bytes is a font; one byte either side fails the same way, with no
    // underlying cause.
    for (const std::size_t size : std::initializer_list<std::size_t>{0, 700, 767, 769}) {
        const auto font = Font::parse(Bytes(size, 0));
        ASSERT_FALSE(font);
        EXPECT_EQ(font.error().kind(), FontError::Kind::PayloadSize);
        EXPECT_EQ(font.error().message(), "font payload size mismatch for Main: got " + std::to_string(size) +
                                              " bytes, expected 768");
        EXPECT_EQ(font.error().cause(), nullptr);
    }
}

TEST(Font, WritesAGlyphSheet) {
    const Bytes pixels = glyph_pixels();
    const auto font = Font::parse(fx::font_planes(pixels));
    ASSERT_TRUE(font);
    struct Case {
        std::uint32_t gap;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The sheet is 16 glyphs across and 8 down, each cell 5 + gap wide and 6 + gap tall, with the
    // gap after the last cell too: gap 2 gives 16·7 = 112 by 8·8 = 64.
    for (const Case c : {Case{0, 80, 48}, Case{2, 112, 64}, Case{9, 224, 120}}) {
        const auto png = font->to_png_sheet(c.gap);
        ASSERT_TRUE(png) << png.error().message();
        const auto decoded = vek_tests::decode_png(*png);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        // An 8-bit indexed PNG whose palette is black then white, so each pixel is the glyph bit
        // itself.
        EXPECT_EQ(decoded.colour_type, 3);
        EXPECT_EQ(decoded.bit_depth, 8);
        EXPECT_EQ(decoded.palette, (Bytes{0, 0, 0, 255, 255, 255}));
        EXPECT_EQ(decoded.chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
        // Gap pixels stay 0, and pixel (x, y) of glyph g lands at its cell's corner plus (x, y).
        Bytes sheet(std::size_t{c.width} * c.height, 0);
        for (std::size_t g = 0; g < 128; ++g) {
            for (std::size_t y = 0; y < 6; ++y) {
                for (std::size_t x = 0; x < 5; ++x) {
                    const std::size_t x0 = (c.gap + 5) * (g % 16);
                    const std::size_t y0 = (c.gap + 6) * (g / 16);
                    sheet[(y0 + y) * c.width + x0 + x] = pixels[30 * g + 5 * y + x];
                }
            }
        }
        EXPECT_EQ(decoded.pixels, sheet) << c.gap;
    }
    // With gap 2, glyph 17 begins at (7, 8).
    const auto decoded = vek_tests::decode_png(*font->to_png_sheet(2));
    // Glyph 17 is in column 1, row 1, so its corner is (7, 8) and its first pixel is at 8 · 112 +
    // 7.
    EXPECT_EQ(decoded.pixels[8 * 112 + 7], pixels[30 * 17]);
}

TEST(Font, RefusesASheetBeyondThirtyTwoBitsOfPixels) {
    const auto font = Font::parse(Bytes(768, 0x1F));
    ASSERT_TRUE(font);
    // 16 · 5793 × 8 · 5794 pixels pass 2^32 − 1; gaps past 2^28 make the width alone pass it.
    for (const std::uint32_t gap : {5788u, 1u << 28, 0xFFFFFFFFu}) {
        // Gap 5787 gives 92672 × 46344 = 4294791168 pixels, which still fits, so 5788 is the
        // smallest gap refused.
        const auto png = font->to_png_sheet(gap);
        ASSERT_FALSE(png);
        EXPECT_EQ(png.error().kind(), FontError::Kind::Io);
        EXPECT_EQ(png.error().message(),
                  "font sheet with gap " + std::to_string(gap) + " would hold more than 4294967295 pixels");
        EXPECT_EQ(png.error().cause(), nullptr);
    }
}

TEST(Palettes, WriteGimpPaletteAndIndexLines) {
    struct Case {
        Bytes palette;
        std::string gpl;
    };
    const std::string header = "GIMP Palette\nName: dungeon \"blue\"\nColumns: 16\n#\n";
    // Each 4-byte group is an index, then red, green and blue. The index only labels the line as
    // idx_ with three digits, colours are right-aligned in three columns, and the name is written
    // as given, quotes included. Fewer than four bytes make no entry.
    const Case cases[] = {
        {{5, 0, 128, 255}, header + "  0 128 255\tidx_005\n"},
        {{5, 0, 128, 255, 200, 7, 70, 99, 1, 2}, header + "  0 128 255\tidx_005\n  7  70  99\tidx_200\n"},
        {{1, 2, 3}, header},
        {{}, header},
    };
    for (const auto& c : cases) {
        const PalIrgb palette(c.palette);
        EXPECT_EQ(palette.entries().size(), c.palette.size() / 4);
        EXPECT_EQ(palette.to_gpl("dungeon \"blue\""), c.gpl);
    }
    EXPECT_EQ(PalIrgb(Bytes{5, 0, 128, 255, 9}).entries(), (std::vector<PalIrgb::Entry>{{5, 0, 128, 255}}));

    std::array<std::uint8_t, 16> map{};
    std::string lines;
    for (std::size_t i = 0; i < map.size(); ++i) {
        // i · 17 gives 0x00, 0x11, … 0xff, so each line repeats one hex digit; 16 lines of "0x",
        // two lowercase digits and a newline make 80 bytes.
        map[i] = static_cast<std::uint8_t>(i * 17);
        lines += "0x" + std::string(1, "0123456789abcdef"[i]) + std::string(1, "0123456789abcdef"[i]) + "\n";
    }
    const std::string text = Palette16(map).to_indices_text();
    EXPECT_EQ(text, lines);
    EXPECT_EQ(text.size(), 80u);
}

TEST(CreatureFrames, ReadsWholeRecordsOfTheTable) {
    // Five 14-byte records, each a 16-bit little-endian value then 12 bytes set to 16·k + i, so
    // each record's first and last bytes can be checked.
    Bytes payload;
    for (std::uint8_t k = 0; k < 5; ++k) {
        fx::put16(payload, static_cast<std::uint16_t>(0x1234 + k), Order::Little);
        for (std::uint8_t i = 0; i < 12; ++i)
            payload.push_back(static_cast<std::uint8_t>(16 * k + i));
    }
    ASSERT_EQ(payload.size(), 70u);
    // Little-endian in either archive.
    fx::ArchiveBuilder b(Order::Big);
    b.add(1, 0, 7, 10, payload);
    const Bytes input = b.build();
    const auto table = parsed(input).creature_frame_table();
    // The result is an optional around an expected: the outer layer says whether the payload was
    // found, the inner one whether it parsed.
    ASSERT_TRUE(table);
    ASSERT_TRUE(*table) << table->error().message();
    const auto& frames = (*table)->frames;
    ASSERT_EQ(frames.size(), 5u);
    for (std::uint8_t k = 0; k < 5; ++k) {
        EXPECT_EQ(frames[k].value, 0x1234 + k);
        EXPECT_EQ(frames[k].bytes[0], 16 * k);
        EXPECT_EQ(frames[k].bytes[11], 16 * k + 11);
    }
}

TEST(CreatureFrames, RefusesPartialRecordsAndFindsOnlyItsPayload) {
    // 0, 13, 15 and 71 are each not a nonzero multiple of 14; a payload that is found but
    // malformed gives an inner error, not an absent table.
    for (const std::size_t size : std::initializer_list<std::size_t>{0, 13, 15, 71}) {
        fx::ArchiveBuilder b;
        b.add(1, 0, 7, 10, Bytes(size, 1));
        const Bytes input = b.build();
        const auto table = parsed(input).creature_frame_table();
        ASSERT_TRUE(table);
        ASSERT_FALSE(*table);
        EXPECT_EQ(table->error().message(), "creature frame table payload is " + std::to_string(size) +
                                                " bytes, not a nonzero multiple of 14");
        EXPECT_EQ(table->error().cause(), nullptr);
    }
    // Near misses: the right key with a different last field, a different second field, and the
    // right key pointing past the payloads all leave the table absent rather than giving an error.
    fx::ArchiveBuilder none;
    none.add(1, 0, 7, 11, Bytes(14, 0));
    none.add(1, 1, 7, 10, Bytes(14, 0));
    none.add_entry({1, 0, 7, 10, 0, 0, 9}); // payload index past the payloads
    const Bytes input = none.build();
    EXPECT_FALSE(parsed(input).creature_frame_table());
}

} // namespace
