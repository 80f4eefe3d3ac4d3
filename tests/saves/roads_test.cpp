/*
 * Tests the entry points that turn raw bytes into a save. detect_save picks a variant and byte
 * order from the file's first bytes and then parses the body in that order only. The JSON roads
 * save_to_json, save_info_json and save_from_json report errors with a Kind naming the stage that
 * failed. Cases sit in tables of inputs with the expected variant or error kind and text, and
 * SCOPED_TRACE names the failing case. A document made from a file must import back to the same
 * bytes, and trailing whitespace is allowed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/save_detect.h"
#include "doc_support.h"

namespace {

namespace fx = vek_fixtures;
using saves_test::Bytes;
using vek_convert::ConvertError;
using vek_saves::SaveVariant;
using Kind = ConvertError::Kind;

// The one message for any input that no detector accepts, whether it is empty or merely of the
// wrong kind.
constexpr const char* unrecognized = "unrecognized savegame: no byte order or variant predicate matched";

TEST(DetectSave, ChoosesTheVariantAndItsByteOrder) {
    auto file = [](fx::Release r) { return fx::sample_save(r, 5).build(); };
    Bytes dos_words = file(fx::Release::MacRetail);
    dos_words[0] = 1; // 01 00 first: DosRetail whatever follows, then read little-endian
    dos_words[1] = 0;
    // Each case expects a variant, an error text, or neither; with neither, as for dos_words, the
    // loop checks nothing and the check follows after the loop.
    const struct {
        const char* name;
        Bytes input;
        std::optional<SaveVariant> variant;
        const char* error;
    } cases[] = {
        {"DOS retail", file(fx::Release::DosRetail), SaveVariant::DosRetail, nullptr},
        {"Macintosh retail", file(fx::Release::MacRetail), SaveVariant::MacRetail, nullptr},
        {"DOS beta", file(fx::Release::DosBeta), SaveVariant::DosBetaV09, nullptr},
        {"41 bytes", Bytes(41, 0), std::nullopt, unrecognized},
        {"empty", {}, std::nullopt, unrecognized},
        {"a matching header on 60 bytes",
         [] {
             // A leading 1 passes detection, so the failure comes from the header parser: 60 bytes
             // against the 87 it needs.
             Bytes b(60, 0);
             b[0] = 1;
             return b;
         }(),
         std::nullopt, "sksave too short: need at least 87 header bytes, got 60 at 0x0"},
        {"a Macintosh file with 01 00 first", dos_words, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = vek_convert::detect_save(c.input);
        if (c.variant) {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(got->variant, *c.variant);
            // Only MacRetail is big-endian, and the parsed save records the same order that
            // detection chose.
            EXPECT_EQ(got->big_endian, *c.variant == SaveVariant::MacRetail);
            EXPECT_EQ(got->save.big_endian, got->big_endian);
        } else if (c.error != nullptr) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), c.error);
        }
    }
    // The choice is final: the body is read little-endian only, whatever comes of it.
    auto dos = vek_convert::detect_save(dos_words);
    if (dos) {
        EXPECT_EQ(dos->variant, SaveVariant::DosRetail);
        EXPECT_FALSE(dos->big_endian);
    } else {
        // A little-endian body that fails to parse is reported as SaveFormat; detection does not
        // fall back to the other byte order.
        EXPECT_EQ(dos.error().kind(), Kind::SaveFormat);
    }
}

TEST(SaveRoads, ErrorKinds) {
    // A valid DOS retail sample supplies the info document and the full document, which the import
    // table below reuses.
    const Bytes file = fx::sample_save(fx::Release::DosRetail, 1).build();
    const std::string info = vek_convert::save_info_json(file).value();
    std::string doc = vek_convert::save_to_json(file).value();
    // A head longer than the stored stream fails while the document is built.
    auto short_stream = fx::SaveBuilder::for_release(fx::Release::DosRetail);
    Bytes cut = short_stream.build();
    // Dropping the last two bytes leaves the stored stream shorter than the head; detection and
    // parsing still succeed, and the failure surfaces while the document is built, as
    // SaveDocument.
    cut.erase(cut.end() - 2, cut.end());
    // Eighty-six bytes with a leading 1 are detected as a save, then rejected by the header parser
    // one byte short of 87.
    Bytes one_then_zeros(86, 0);
    one_then_zeros[0] = 1;
    const struct {
        const char* name;
        // Each result is computed when the table is built, so every call runs once, before the
        // loop checks it.
        vek_convert::Result<std::string> got;
        Kind kind;
        const char* text;
    } docs[] = {
        {"to_json, unrecognized", vek_convert::save_to_json(Bytes(50, 0xEE)), Kind::UnrecognizedSave,
         unrecognized},
        {"info, unrecognized", vek_convert::save_info_json(Bytes{}), Kind::UnrecognizedSave, unrecognized},
        {"info, body", vek_convert::save_info_json(one_then_zeros), Kind::SaveFormat,
         "sksave too short: need at least 87 header bytes, got 86 at 0x0"},
        {"to_json, head", vek_convert::save_to_json(cut), Kind::SaveDocument,
         "unexpected end of compressed input at output byte 3"},
    };
    for (const auto& c : docs) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.got);
        EXPECT_EQ(c.got.error().kind(), c.kind);
        EXPECT_EQ(c.got.error().message(), c.text);
    }

    // Imports: the info document is valid JSON but the wrong SaveDump variant. Trailing text,
    // empty text and a non-object all fail as JsonText, and for these only the kind is checked.
    const struct {
        const char* name;
        std::string text;
        Kind kind;
        const char* message;
    } imports[] = {
        {"the info document", info, Kind::SaveDocument, "wrong SaveDump variant for this operation"},
        {"followed by a letter", doc + "\nx", Kind::JsonText, nullptr},
        {"empty", "", Kind::JsonText, nullptr},
        {"not an object", "[1]", Kind::JsonText, nullptr},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.name);
        auto got = vek_convert::save_from_json(saves_test::as_bytes(c.text));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), c.kind);
        if (c.message != nullptr) {
            EXPECT_EQ(got.error().message(), c.message);
        }
    }
    // Spaces, tabs and line ends after the object are accepted, and the import returns the
    // original file.
    auto spaced = vek_convert::save_from_json(saves_test::as_bytes(doc + "\n \t\r\n"));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(*spaced, file);
}

} // namespace
