// The two graphics roads through their dispatch functions: the header
// document, and every error text of the archive reader, its directory reader
// and the image decoders as the image road shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using Bytes = std::vector<std::uint8_t>;
using Kind = vek_convert::ConvertError::Kind;
using fx::Order;

// graphics_header_json reads only the header, so it accepts inputs that the full archive reader
// refuses.
TEST(GraphicsHeaderJson, ReadsTheFirstFourBytesInTheOrderTheyState) {
    struct Case {
        Bytes input;
        const char* json;
    };
    // Traces: with 0x80 in byte 1 the words are little-endian, so 05 80 is 0x8005, version 5 once
    // its top bit is dropped, and 10 00 is 16 entries; in the third case 0xFFFF without its top
    // bit is 32767, and 01 02 reads as 513.
    const Case cases[] = {
        {{0x05, 0x80, 0x10, 0x00},
         "{\n  \"format_version\": 5,\n  \"byte_order\": \"LE\",\n  \"entry_count\": 16\n}"},
        {{0x80, 0x05, 0x00, 0x10},
         "{\n  \"format_version\": 5,\n  \"byte_order\": \"BE\",\n  \"entry_count\": 16\n}"},
        // Both top bits set: little-endian wins.
        {{0xFF, 0xFF, 0x01, 0x02},
         "{\n  \"format_version\": 32767,\n  \"byte_order\": \"LE\",\n  \"entry_count\": 513\n}"},
        // A version the archive reader refuses, and bytes after the fourth, are not looked at.
        {{0x03, 0x80, 0xFF, 0xFF, 0x00},
         "{\n  \"format_version\": 3,\n  \"byte_order\": \"LE\",\n  \"entry_count\": 65535\n}"},
    };
    for (const auto& c : cases) {
        auto json = vek_convert::graphics_header_json(c.input);
        ASSERT_TRUE(json) << json.error().message();
        EXPECT_EQ(*json, c.json);
    }
}

TEST(GraphicsHeaderJson, RefusesShortInputAndAMissingSignature) {
    struct Case {
        Bytes input;
        const char* message;
    };
    // When neither byte has its top bit set there is no signature, and the message shows the first
    // word read little-endian: 05 00 as 0x0005, 34 12 as 0x1234.
    const Case cases[] = {
        {{}, "input ended before 4 bytes were available (got 0)"},
        {{0x05, 0x80, 0x10}, "input ended before 4 bytes were available (got 3)"},
        {{0x05, 0x00, 0x10, 0x00}, "unrecognized graphics.dat signature: 0x0005"},
        {{0x34, 0x12, 0x00, 0x00}, "unrecognized graphics.dat signature: 0x1234"},
    };
    for (const auto& c : cases) {
        auto json = vek_convert::graphics_header_json(c.input);
        ASSERT_FALSE(json);
        // Short input and a missing signature share the GraphicsFormat kind; only the message
        // tells them apart.
        EXPECT_EQ(json.error().kind(), Kind::GraphicsFormat);
        EXPECT_EQ(json.error().message(), c.message);
    }
}

// An archive whose one payload is the given directory bytes.
Bytes with_directory(Bytes dir, Order order = Order::Little) {
    return fx::assemble(order, 5, {std::move(dir)});
}

// A valid directory of one entry, cut to `len` bytes.
Bytes cut_directory(std::size_t len) {
    // The entry fills every field, so cutting at `len` makes the read end inside a chosen field,
    // which the cases below name.
    Bytes dir = fx::directory({{1, 2, 1, 0, 0, 0, 1}});
    dir.resize(len);
    return dir;
}

// The text a short read gives, then one "While parsing field" line for each enclosing field,
// innermost first.
std::string eof_in(std::initializer_list<std::string> frames) {
    std::string out = "failed to fill whole buffer";
    for (const auto& f : frames)
        out += "\nWhile parsing field " + f;
    return out;
}

TEST(GraphicsDecodePng, ArchiveAndDirectoryErrorsShowTheirTexts) {
    // A big-endian archive of 98 bytes with one payload, the directory, of the given size.
    const auto declaring = [](std::uint8_t size) {
        // 0x80 0x05 means big-endian version 5, 0x0001 is one payload, and its 32-bit size is
        // `size`; after this 8-byte header, 90 of the 98 bytes remain.
        Bytes b = {0x80, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, size};
        b.resize(98);
        return b;
    };
    // Two payloads, an empty directory and five zero bytes, whose sizes add up to exactly the
    // file's 35 bytes; one_more and one_less break that sum by one byte each way.
    Bytes fits = fx::assemble(Order::Little, 5, {fx::directory({}), Bytes(5, 0)});
    Bytes one_more = fits;
    one_more.push_back(0);
    Bytes one_less = fits;
    one_less.pop_back();
    // An eighth type header after the seven standard ones.
    fx::TypeHeaders eight = fx::standard_type_headers();
    eight.emplace_back('X', 1);
    // The standard layout, but with the last field, P, one byte wide instead of two.
    fx::TypeHeaders p1 = fx::standard_type_headers();
    p1.back().second = 1;
    Bytes short_and_shaped_wrong = fx::directory({{1, 2, 1, 0, 0, 0, 1}}, p1);
    // Both wrongly shaped and one byte short; the case below expects the short read to be
    // reported, not the layout.
    short_and_shaped_wrong.pop_back();

    struct Case {
        const char* what;
        Bytes input;
        std::string message;
    };
    // Behind the cases: 84 84 read little-endian is 0x8484, and its low 15 bits give version 1156;
    // declaring(95) fits in the 98-byte file but exceeds the 90 bytes after its header. The cut
    // lengths follow the layout the messages reveal: a 2-byte magic, n_raw_entries at bytes 2–3,
    // n_type_headers at 4–5, seven 2-byte headers (letter, width) at 6–19, then one 8-byte entry
    // at 20–27 whose last two bytes are data. Layouts print each letter as its character code: T
    // is 84, X is 88.
    const std::vector<Case> cases = {
        {"3 bytes", {0x05, 0x80, 0x01}, "input ended before 4 bytes were available (got 3)"},
        {"no signature", {0x05, 0x00, 0x01, 0x00}, "unrecognized graphics.dat signature: 0x0005"},
        {"version 3",
         {0x03, 0x80, 0x01, 0x00},
         "unsupported graphics.dat version: 3 (only formats 4 and 5 are "
         "currently supported)"},
        {"0x84 0x84",
         {0x84, 0x84, 0x01, 0x00},
         "unsupported graphics.dat version: 1156 (only formats 4 and 5 are "
         "currently supported)"},
        {"version 6 big-endian",
         {0x80, 0x06, 0x00, 0x01},
         "unsupported graphics.dat version: 6 (only formats 4 and 5 are currently supported)"},
        {"no payloads", {0x05, 0x80, 0x00, 0x00}, "entry sizes cumulative 8 != file size 4"},
        {"one payload, 4 bytes",
         {0x05, 0x80, 0x01, 0x00},
         "input ended before 8 bytes were available (got 4)"},
        {"three payloads, 11 bytes",
         {0x05, 0x80, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0},
         "input ended before 12 bytes were available (got 11)"},
        {"directory too big", declaring(100), "ENT1 declares 100 bytes but only 90 are available"},
        // Within the file, but past its end once the header is counted.
        {"directory too big by the header", declaring(95),
         "ENT1 declares 95 bytes but only 90 are available"},
        {"a byte behind the last payload", one_more, "entry sizes cumulative 35 != file size 36"},
        {"a byte short of the last payload", one_less, "entry sizes cumulative 35 != file size 34"},
        {"directory of 1 byte", with_directory({0x80}), "failed to fill whole buffer"},
        {"bad magic", with_directory({0x80, 0x02, 0, 0, 0, 0}), "bad magic at 0x0: 80 02"},
        {"directory of 3 bytes", with_directory(cut_directory(3)), eof_in({"'n_raw_entries' in Ent1Raw"})},
        {"directory of 5 bytes", with_directory(cut_directory(5)), eof_in({"'n_type_headers' in Ent1Raw"})},
        {"cut in a type header's letter", with_directory(cut_directory(8)),
         eof_in({"'letter' in TypeHeader", "'type_headers' in Ent1Raw"})},
        {"cut in a type header's width", with_directory(cut_directory(9)),
         eof_in({"'width' in TypeHeader", "'type_headers' in Ent1Raw"})},
        {"ends after the type headers", with_directory(cut_directory(20)),
         eof_in({"'cls1' in GraphicFileEntry", "'entries' in Ent1Raw"})},
        {"cut in cls6", with_directory(cut_directory(25)),
         eof_in({"'cls6' in GraphicFileEntry", "'entries' in Ent1Raw"})},
        {"last entry lacks its final byte", with_directory(cut_directory(27), Order::Big),
         eof_in({"'data' in GraphicFileEntry", "'entries' in Ent1Raw"})},
        {"short and wrongly shaped: the shortness", with_directory(short_and_shaped_wrong),
         eof_in({"'data' in GraphicFileEntry", "'entries' in Ent1Raw"})},
        {"eighth type header", with_directory(fx::directory({}, eight)),
         "ENT1 field layout [(84, 1), (73, 1), (68, 1), (83, 1), (70, 1), (71, 1), (80, 2), (88, 1)] differs "
         "from the expected T1 I1 D1 S1 F1 G1 P2 (the hardcoded 8-byte record shape)"},
        {"P1 last", with_directory(fx::directory({}, p1)),
         "ENT1 field layout [(84, 1), (73, 1), (68, 1), (83, 1), (70, 1), (71, 1), (80, 1)] differs from the "
         "expected T1 I1 D1 S1 F1 G1 P2 (the hardcoded 8-byte record shape)"},
        {"no type headers", with_directory(fx::directory({}, {})),
         "ENT1 field layout [] differs from the expected T1 I1 D1 S1 F1 G1 P2 (the hardcoded 8-byte record "
         "shape)"},
    };
    for (const auto& c : cases) {
        auto png = vek_convert::graphics_decode_png(c.input, 1, 2, 0);
        ASSERT_FALSE(png) << c.what;
        // Every failure here comes from the archive or its directory, so the kind is
        // GraphicsFormat, never ImageDecode.
        EXPECT_EQ(png.error().kind(), Kind::GraphicsFormat) << c.what;
        EXPECT_EQ(png.error().message(), c.message) << c.what;
    }
}

TEST(GraphicsDecodePng, AHugeLayoutIsCutInItsMessage) {
    // 65535 headers of ('T', 1) would print in full as "[", 65535 copies of "(84, 1)" joined by ",
    // ", and "]": 2 + 65535·7 + 65534·2 = 589815 bytes. The message keeps only a prefix and states
    // that total.
    const fx::TypeHeaders many(65535, {'T', 1});
    auto png = vek_convert::graphics_decode_png(with_directory(fx::directory({}, many)), 0, 0, 0);
    ASSERT_FALSE(png);
    const std::string message = png.error().message();
    EXPECT_LT(message.size(), 600u);
    // rfind from position 0 is a starts-with test.
    EXPECT_EQ(message.rfind("ENT1 field layout [(84, 1), (84, 1), ", 0), 0u);
    EXPECT_NE(message.find("[cut: 589815 bytes in all] differs from the expected T1 I1 D1 S1 F1 G1 P2"),
              std::string::npos)
        << message;
}

// Each ImageError through the image road, as "graphics image decode failed: ...".
TEST(GraphicsDecodePng, ImageErrorsShowBehindTheirPrefix) {
    struct Case {
        const char* what;
        std::uint16_t version;
        std::uint16_t flags;
        Bytes payload;
        std::string message;
    };
    // A little-endian image header with the given width, height and Y-mark; in these cases -32
    // marks raw passthrough and 31 the LZ77 payloads.
    const auto h = [](std::uint16_t w, std::uint16_t ht, std::int8_t y) {
        return fx::image_header(w, ht, 0, y, Order::Little);
    };
    auto with = [](Bytes head, std::initializer_list<std::uint8_t> rest) {
        head.insert(head.end(), rest);
        return head;
    };
    // The LZ77 cases set flag 0x40 and the colour-map case sets 0x01; version 4 archives reach the
    // FM-Towns decoders. Each truncation case is one byte short of the size its message names.
    const std::vector<Case> cases = {
        {"3-byte payload", 5, 0, {1, 2, 3}, "image payload truncated: needed 4 bytes, got 3"},
        {"raw payload of 9 bytes", 5, 0, with(h(3, 3, -32), {8, 0, 0, 0, 0}),
         "image payload truncated: needed 10 bytes, got 9"},
        {"LZ77 payload of 7 bytes", 5, 0x40, with(h(2, 2, 31), {0, 0, 2}),
         "image payload truncated: needed 8 bytes, got 7"},
        {"4-bit code with colour map, 19 bytes", 5, 0x01,
         with(h(2, 2, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "image payload truncated: needed 20 bytes, got 19"},
        {"raw rows of 7 bytes", 4, 0, with(h(2, 2, -32), {0, 0, 0}),
         "image payload truncated: needed 8 bytes, got 7"},
        {"raw 4-bit one byte short", 5, 0,
         [] {
             // A valid 3×3 4-bit passthrough payload with its last byte dropped, so the size check
             // reports it, not a truncation.
             Bytes b = fx::raw4(3, 3, Bytes(9, 1), {}, Order::Little);
             b.pop_back();
             return b;
         }(),
         "Y-mark = -32 passthrough size mismatch (Bits4): width=3 height=3 payload_len=30"},
        {"raw 8-bit one byte long", 5, 0, with(fx::raw8(3, 3, Bytes(9, 1), Order::Little), {0}),
         "Y-mark = -32 passthrough size mismatch (Bits8): width=3 height=3 payload_len=20"},
        {"raw rows one byte short", 4, 0,
         [&] {
             // A valid 17×2 FM-Towns raw payload without its final byte.
             Bytes b = fx::fm_towns_raw(17, 2, Bytes(34, 1), Order::Little);
             b.pop_back();
             return b;
         }(),
         "Y-mark = -32 passthrough size mismatch (FmTownsU4): width=17 height=2 payload_len=39"},
        {"marker 6", 5, 0, with(h(3, 3, -32), {6, 0, 0, 0, 0, 0}),
         "Y-mark = -32 passthrough bit-depth marker 0x0006 is not 0x0004 or 0x0008"},
        {"marker 0x1234", 5, 0, with(h(3, 3, -32), {0x34, 0x12, 0, 0, 0, 0}),
         "Y-mark = -32 passthrough bit-depth marker 0x1234 is not 0x0004 or 0x0008"},
        {"LZ77 mode 4", 5, 0x40, with(h(2, 2, 31), {0, 0, 4, 0}),
         "8-bit compression mode 4 not yet supported (only modes 2 and 3 are)"},
        {"opcode 14", 4, 0, with(h(2, 2, 0), {0x07, 0xE0}),
         "FM-Towns C4towns unknown opcode 0xe (only 0x0..0x9, 0xA..0xD, 0xF are defined)"},
        {"back-reference first", 5, 0x40, with(h(2, 2, 31), {0, 0, 2, 0, 0x00, 0x2F, 0x01}),
         "LZ77 back-reference distance 18 exceeds output position 0"},
        {"LZ77 one pixel too many", 5, 0x40, with(h(2, 2, 31), {0, 0, 3, 0, 0x1F, 1, 2, 3, 4, 5}),
         "decoded 5 pixels but width \u00d7 height = 4"},
    };
    for (const auto& c : cases) {
        // Each case builds its own archive, with the image and a 16-colour palette under the key
        // (1, 2, 0) that is decoded, so only the image payload can be at fault.
        fx::ArchiveBuilder b(Order::Little, c.version);
        if (c.flags != 0) b.feature_flags(c.flags);
        b.image(1, 2, 0, c.payload);
        b.palette(1, 2, 0, fx::palette16(1));
        auto png = vek_convert::graphics_decode_png(b.build(), 1, 2, 0);
        ASSERT_FALSE(png) << c.what;
        // Errors from the image decoders come back as ImageDecode, with a fixed prefix before the
        // decoder's own text.
        EXPECT_EQ(png.error().kind(), Kind::ImageDecode) << c.what;
        EXPECT_EQ(png.error().message(), "graphics image decode failed: " + c.message) << c.what;
    }
}

} // namespace
