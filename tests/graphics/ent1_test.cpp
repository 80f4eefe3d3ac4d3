// The directory on its own: the entries it keeps, the key look-ups, the
// language choice, and the categories of the first class byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/category.h"
#include "graphics/ent1.h"
#include "support/graphics_builder.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::Ent1;
using vek_graphics::GraphicFileEntry;
using vek_graphics::Language;
using vek_graphics::category::Category;
using Bytes = std::vector<std::uint8_t>;

// Parses a directory that the fixture builds from the given entries. It uses EXPECT_TRUE because
// gtest's ASSERT macros only compile in functions that return void.
Ent1 parsed(const std::vector<fx::Entry>& entries) {
    auto dir = Ent1::parse(fx::directory(entries));
    EXPECT_TRUE(dir) << dir.error().message();
    return std::move(*dir);
}

TEST(Ent1, KeepsEveryFieldAndIgnoresBytesBehindTheEntries) {
    // The first entry has cls1 15, which the category test below maps to Creatures. The second has
    // cls1 200, which has no category. The three 0xEE bytes appended after them must not become a
    // third entry.
    Bytes bytes = fx::directory({{15, 2, 3, 4, 0x35, 0xC6, 0xABCD}, {200, 0, 1, 0, 0, 0, 0}});
    bytes.insert(bytes.end(), {0xEE, 0xEE, 0xEE});
    auto dir = Ent1::parse(bytes);
    ASSERT_TRUE(dir) << dir.error().message();
    EXPECT_EQ(dir->raw().n_raw_entries, 2);
    EXPECT_EQ(dir->raw().n_type_headers, 7);
    EXPECT_EQ(dir->raw().type_headers.back(), (vek_graphics::ent1::TypeHeader{'P', 2}));
    ASSERT_EQ(dir->entries().size(), 2u);
    EXPECT_EQ(dir->entries()[0], (GraphicFileEntry{15, 2, 3, 4, 0x35, 0xC6, 0xABCD}));
    EXPECT_EQ(dir->entries()[0].category(), Category::Creatures);
    EXPECT_EQ(dir->entries()[1].category(), std::nullopt);
}

TEST(Ent1, AnEmptyDirectoryFindsNothing) {
    const Bytes bytes = fx::directory({});
    // With no entries the directory is only its fixed part: a 6-byte lead plus 14 bytes, which
    // matches the seven two-byte type headers counted in the previous test.
    ASSERT_EQ(bytes.size(), 6u + 14);
    auto dir = Ent1::parse(bytes);
    ASSERT_TRUE(dir) << dir.error().message();
    EXPECT_TRUE(dir->entries().empty());
    // Look-ups on an empty directory return nullptr in both the plain and the language form, even
    // for the all-zero key.
    EXPECT_EQ(dir->find(0, 0, 0, 0), nullptr);
    EXPECT_EQ(dir->find_in_language(0, 0, 0, 0, Language::English), nullptr);
}

TEST(Ent1, TheLastEntryOfAKeyWins) {
    // The first and third entries share the key (1, 2, 1, 0) and differ only in cls5 (0x00 and
    // 0x20). find ignores cls5, so it returns the later entry, data 9.
    const Ent1 dir = parsed({{1, 2, 1, 0, 0, 0, 5}, {1, 2, 1, 1, 0, 0, 7}, {1, 2, 1, 0, 0x20, 0, 9}});
    ASSERT_NE(dir.find(1, 2, 1, 0), nullptr);
    EXPECT_EQ(dir.find(1, 2, 1, 0)->data, 9);
    EXPECT_EQ(dir.find(1, 2, 1, 1)->data, 7);
    EXPECT_EQ(dir.find(1, 2, 1, 2), nullptr);
    // Swapping the cls1 and cls2 values gives no match, so the key fields are compared by
    // position.
    EXPECT_EQ(dir.find(2, 1, 1, 0), nullptr);
}

TEST(Ent1, LanguagePrefersItsOwnThenTheUntranslatedEntry) {
    // (5, 3, 5, 0) with cls5 0x00 (data 0), 0x10 (data 1), 0x30 (data 3).
    const Ent1 three = parsed({{5, 3, 5, 0, 0x00, 0, 0}, {5, 3, 5, 0, 0x10, 0, 1}, {5, 3, 5, 0, 0x3F, 0, 3}});
    struct Case {
        Language language;
        int data; // -1: nothing
    };
    // English finds the 0x10 entry. German and Language::unknown(0x35) both find the 0x3F entry,
    // so a low nibble of 5 against F does not stop the match. French, Japanese, unknown(0x4A) and
    // unknown(0x05) all get the untranslated 0x00 entry.
    const Case cases[] = {
        {Language::English, 1},       {Language::German, 3},        {Language::French, 0},
        {Language::Japanese, 0},      {Language::Untranslated, 0},  {Language::UntranslatedPcFamily, 0},
        {Language::unknown(0x35), 3}, {Language::unknown(0x05), 0}, {Language::unknown(0x4A), 0},
    };
    for (const auto& c : cases) {
        const GraphicFileEntry* e = three.find_in_language(5, 3, 5, 0, c.language);
        ASSERT_NE(e, nullptr) << to_string(c.language);
        EXPECT_EQ(e->data, c.data) << to_string(c.language);
    }

    // Other languages are never returned; the last entry of the language wins.
    const Ent1 english =
        parsed({{5, 3, 5, 0, 0x10, 0, 1}, {5, 3, 5, 0, 0x1F, 0, 2}, {5, 3, 5, 0, 0xF0, 0, 4}});
    // This directory holds only the 0x10, 0x1F and 0xF0 entries, none of them 0x00. So
    // Untranslated finds nothing, and French finds nothing because the look-up never falls back to
    // another language.
    EXPECT_EQ(english.find_in_language(5, 3, 5, 0, Language::Untranslated), nullptr);
    EXPECT_EQ(english.find_in_language(5, 3, 5, 0, Language::French), nullptr);
    // 0x10 and 0x1F both count as English, and the later one, data 2, wins.
    EXPECT_EQ(english.find_in_language(5, 3, 5, 0, Language::English)->data, 2);
    // UntranslatedPcFamily finds the 0xF0 entry here, while in `three`, which has no such entry,
    // it got the 0x00 entry.
    EXPECT_EQ(english.find_in_language(5, 3, 5, 0, Language::UntranslatedPcFamily)->data, 4);
    // The plain look-up ignores the language.
    EXPECT_EQ(english.find(5, 3, 5, 0)->data, 4);
}

TEST(Ent1, LanguageNames) {
    EXPECT_EQ(to_string(Language::Untranslated), "Untranslated");
    EXPECT_EQ(to_string(Language::UntranslatedPcFamily), "UntranslatedPcFamily");
    EXPECT_EQ(to_string(Language::English), "English");
    EXPECT_EQ(to_string(Language::German), "German");
    EXPECT_EQ(to_string(Language::French), "French");
    EXPECT_EQ(to_string(Language::Japanese), "Japanese");
    EXPECT_EQ(to_string(Language::unknown(7)), "Unknown(7)");
    EXPECT_EQ(to_string(Language::unknown(255)), "Unknown(255)");
}

TEST(Ent1, AFullDirectoryOfOneKeyAndOfDistinctKeys) {
    // Builds 65535 entries under one key, each numbered in its data field. Every entry has cls5
    // 0x30 except entry 100, which is set to 0x10 below.
    std::vector<fx::Entry> same(65535, fx::Entry{9, 9, 5, 9, 0x30, 0, 0});
    for (std::size_t i = 0; i < same.size(); ++i)
        same[i].data = static_cast<std::uint16_t>(i);
    same[100].cls5 = 0x10;
    const Ent1 one_key = parsed(same);
    // The last entry, index 65534, wins the plain look-up.
    EXPECT_EQ(one_key.find(9, 9, 5, 9)->data, 65534);
    // Entry 100 is the only one with cls5 0x10, so the English look-up finds it even though 65434
    // later entries share the key.
    EXPECT_EQ(one_key.find_in_language(9, 9, 5, 9, Language::English)->data, 100);
    // French has no entry and there is no 0x00 entry to fall back to, so the look-up gives
    // nullptr.
    EXPECT_EQ(one_key.find_in_language(9, 9, 5, 9, Language::French), nullptr);

    std::vector<fx::Entry> distinct;
    // cls1 takes the high byte of i and cls2 the low byte, so all 65535 keys are distinct. cls4 is
    // i * 7 cut to a byte: i = 300 gives the key (1, 44, 1, 52).
    for (std::uint32_t i = 0; i < 65535; ++i)
        distinct.push_back({static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 1,
                            static_cast<std::uint8_t>(i * 7), 0, 0, static_cast<std::uint16_t>(i)});
    const Ent1 many = parsed(distinct);
    // Every 97th key is looked up and must return its own index as data.
    for (std::uint32_t i = 0; i < 65535; i += 97) {
        const auto* e = many.find(static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 1,
                                  static_cast<std::uint8_t>(i * 7));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->data, i);
    }
    // No entry has 2 in the third key field, so that field takes part in the match.
    EXPECT_EQ(many.find(0, 0, 2, 0), nullptr);
}

TEST(Category, NamesAndFirstClassBytes) {
    using vek_graphics::category::category_of_cls1;
    using vek_graphics::category::parse_category;
    // Bytes 27, 29 and 200 have no category, while 28 gives JapaneseFont.
    EXPECT_EQ(category_of_cls1(0), Category::TechData);
    EXPECT_EQ(category_of_cls1(9), Category::WallGfx);
    EXPECT_EQ(category_of_cls1(26), Category::DialogBoxes);
    EXPECT_EQ(category_of_cls1(27), std::nullopt);
    EXPECT_EQ(category_of_cls1(28), Category::JapaneseFont);
    EXPECT_EQ(category_of_cls1(29), std::nullopt);
    EXPECT_EQ(category_of_cls1(200), std::nullopt);

    const char* names[] = {"tech-data",    "interface-general",
                           "spell-def",    "messages",
                           "musics",       "title",
                           "credits",      "interface-charsheet",
                           "graphics-set", "wall-gfx",
                           "floor-gfx",    "door-gfx",
                           "door-buttons", "spell-missiles",
                           "doors",        "creatures",
                           "weapons",      "clothes",
                           "scrolls",      "potions",
                           "containers",   "misc",
                           "champions",    "environment",
                           "teleporters",  "creature-ai",
                           "dialog-boxes", "japanese-font"};
    // The 28 enumerators run from 0 to 27, and 27 is JapaneseFont, whose class byte is 28. So a
    // category's value is not always its cls1 byte.
    for (std::size_t i = 0; i < 28; ++i) {
        const auto c = static_cast<Category>(i);
        EXPECT_EQ(to_string(c), names[i]);
        auto back = parse_category(names[i]);
        ASSERT_TRUE(back) << names[i];
        EXPECT_EQ(*back, c);
    }
    // parse_category takes only the exact lower-case hyphenated name. Another case, underscores, a
    // leading or trailing space, and the empty string are all refused.
    for (const char* refused : {"Wall-gfx", "wall_gfx", " wall-gfx", "wall-gfx ", "", "japanese_font"})
        EXPECT_FALSE(parse_category(refused)) << refused;
}

} // namespace
