/*
 * Checks how a music container is recognized from its first bytes: at least 8 bytes are required,
 * a signature at the start (HMP, SMF, P41A) wins over the "M.K." tag at byte 1080, and that tag
 * only counts when all 1084 bytes are present. Both vek_convert::music_detect, which answers a
 * string tag or a MusicFormat error, and vek_music::detect, which answers a Format or an error
 * carrying needed and available sizes, are exercised.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "music/detect.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vek_music::Format;

// Pads with zeros up to size but never truncates. A view built from a char pointer ends at its
// first NUL, so a size is how these fixtures get trailing zero bytes.
Bytes text(std::string_view s, std::size_t size = 0) {
    Bytes out(s.begin(), s.end());
    if (out.size() < size) out.resize(size, 0);
    return out;
}

// The tag goes into bytes 1080 to 1083 only when the buffer can hold all four; a shorter buffer
// has the head only.
Bytes with_mk(std::size_t size, std::string_view head = "") {
    Bytes out = text(head, size);
    if (size >= 1084) {
        const std::string_view mk = "M.K.";
        std::copy(mk.begin(), mk.end(), out.begin() + 1080);
    }
    return out;
}

TEST(MusicDetect, MagicDecidesInOrder) {
    Bytes p41_with_mk = with_mk(1084, "P41A");
    Bytes hmp_with_mk = with_mk(1200, "HMIMIDIP");
    // Built with the tag and then cut by one byte, so only "M.K" remains and the input must not be
    // recognized.
    Bytes mk_cut = with_mk(1084);
    mk_cut.resize(1083);
    struct Case {
        const char* what;
        Bytes input;
        const char* tag; // nullptr: the error text below
        std::string error;
    };
    // The SMF fixture relies on padding to 8: its view ends at the first NUL, leaving "MThd" plus
    // four zeros.
    const std::vector<Case> cases = {
        {"empty", {}, nullptr, "input ended before 8 bytes were available (got 0)"},
        {"seven bytes", text("HMIMIDI"), nullptr, "input ended before 8 bytes were available (got 7)"},
        {"exactly the HMP signature", text("HMIMIDIP"), "hmp", ""},
        {"SMF", text("MThd\0\0\0\6", 8), "smf", ""},
        {"P41A", text("P41Axxxx"), "modplayer41a", ""},
        {"P41A before M.K.", p41_with_mk, "modplayer41a", ""},
        {"HMP before M.K.", hmp_with_mk, "hmp", ""},
        {"M.K. at 1080", with_mk(1084), "mod", ""},
        {"M.K. with more behind", with_mk(5000), "mod", ""},
        {"M.K. cut short", mk_cut, nullptr, "unrecognized music container format"},
        {"eight unknown bytes", text("HMIMIDIQ"), nullptr, "unrecognized music container format"},
        {"lower-case magic", text("mthd1234"), nullptr, "unrecognized music container format"},
    };
    for (const auto& c : cases) {
        // A tag case must succeed with that tag; an error case must fail with kind MusicFormat and
        // the exact text.
        auto got = vek_convert::music_detect(c.input);
        if (c.tag != nullptr) {
            ASSERT_TRUE(got) << c.what << ": " << got.error().message();
            EXPECT_EQ(*got, c.tag) << c.what;
        } else {
            ASSERT_FALSE(got) << c.what;
            EXPECT_EQ(got.error().kind(), vek_convert::ConvertError::Kind::MusicFormat) << c.what;
            EXPECT_EQ(got.error().message(), c.error) << c.what;
        }
    }
}

TEST(MusicDetect, AnswersTheFormat) {
    EXPECT_EQ(*vek_music::detect(text("HMIMIDIP")), Format::Hmp);
    EXPECT_EQ(*vek_music::detect(with_mk(1084)), Format::Mod);
    EXPECT_EQ(*vek_music::detect(text("P41A0000")), Format::ModP41);
    EXPECT_EQ(*vek_music::detect(text("MThd0000")), Format::Smf);
    // Four bytes fail the 8-byte minimum; values() holds the needed size first and the available
    // size second.
    const auto short_input = vek_music::detect(text("MThd"));
    ASSERT_FALSE(short_input);
    EXPECT_EQ(short_input.error().values()[0], 8u);
    EXPECT_EQ(short_input.error().values()[1], 4u);
}

} // namespace
