// Champions: a champion assembled from its entries in either byte order, the
// statistics helpers, the command strings by language, and every error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/archive.h"
#include "parsed_archive.h"
#include "support/graphics_builder.h"
#include "support/internal_failure.h"

namespace {

namespace fx = vek_fixtures::graphics;
using vek_graphics::Archive;
using vek_graphics::Champion;
using vek_graphics::ChampionError;
using vek_graphics::ChampionStats;
using vek_graphics::Language;
using vek_graphics::champion::BaseSkill;
using Bytes = std::vector<std::uint8_t>;
using Kind = ChampionError::Kind;
using fx::Order;

using Words = std::array<std::uint16_t, 26>;

using vek_graphics_tests::parsed;

// Words 0 to 2 scaled, abilities with high bytes that must not be read, and
// skill tiers 1 to 16.
Words sample_words() {
    // The test expects words 0 to 2 scaled by ten with a ceiling. 6553 gives 65530; 6554 would
    // give 65540 and is held at 65535; 100 gives 1000.
    Words w{};
    w[0] = 6553;
    w[1] = 6554;
    w[2] = 100;
    for (std::size_t i = 3; i < 10; ++i)
        w[i] = static_cast<std::uint16_t>(0x1200 + 0x10 * i + 4);
    for (std::size_t i = 10; i < 26; ++i)
        w[i] = static_cast<std::uint16_t>(0xAB00 + i - 9);
    return w;
}

const Bytes portrait0 = fx::sample_pixels(8, 4, 16, 11);
const Bytes portrait1 = fx::sample_pixels(8, 4, 16, 12);

// The parts of champion c, each of which a case may leave out or break.
struct Parts {
    std::optional<Bytes> stats;
    // The name is present by default, so a case removes it with reset rather than adding it.
    std::optional<Bytes> name = fx::dt_text("Halk the Barbarian");
    // The language nibble of the name's entry.
    std::uint8_t name_cls5 = 0;
    std::optional<Bytes> portrait0;
    std::optional<Bytes> portrait1;
    std::optional<Bytes> voice;
    // 0x20 is the flag that the voice cases call the sound-header bit, and whole champions are
    // built with it set.
    std::uint16_t flags = 0x20;
};

Parts whole_champion(Order order) {
    Parts p;
    p.stats = fx::champion_stats(sample_words(), order);
    p.portrait0 = fx::raw8(8, 4, portrait0, order);
    p.portrait1 = fx::raw8(8, 4, portrait1, order);
    p.voice = fx::sound(11025, Bytes{1, 2, 3}, order);
    return p;
}

// Every part is stored under cls1 22 and cls2 c: statistics at (8, 0), the name at (5, 24) with
// its language nibble, the portrait variants through image, and the voice at (2, 130). A missing
// optional part leaves its entry out, while the flags entry is written every time.
Bytes champion_archive(std::uint8_t c, const Parts& p, Order order) {
    fx::ArchiveBuilder b(order);
    if (p.stats) b.add(22, c, 8, 0, *p.stats);
    if (p.name) b.add(22, c, 5, 24, *p.name, p.name_cls5);
    if (p.portrait0) b.image(22, c, 0, *p.portrait0);
    if (p.portrait1) b.image(22, c, 1, *p.portrait1);
    if (p.voice) b.add(22, c, 2, 130, *p.voice);
    b.feature_flags(p.flags);
    return b.build();
}

TEST(Champion, AssemblesStatisticsNamePortraitsAndVoice) {
    for (const Order order : {Order::Little, Order::Big}) {
        const Bytes input = champion_archive(4, whole_champion(order), order);
        const Archive archive = parsed(input);
        // The result is either an error or an optional that is empty when the champion has no
        // statistics entry, hence the two checks.
        auto champion = archive.champion(4);
        ASSERT_TRUE(champion) << champion.error().message();
        ASSERT_TRUE(*champion);
        const Champion& c = **champion;
        EXPECT_EQ(c.number, 4);
        EXPECT_EQ(c.name, "Halk the Barbarian");
        EXPECT_EQ(c.stats.scaled_words, (std::array<std::uint16_t, 3>{65530, 65535, 1000}));
        EXPECT_EQ(c.stats.ability_max,
                  (std::array<std::uint8_t, 7>{0x34, 0x44, 0x54, 0x64, 0x74, 0x84, 0x94}));
        for (std::size_t skill = 0; skill < 4; ++skill) {
            for (std::size_t sub = 0; sub < 4; ++sub)
                EXPECT_EQ(c.stats.skill_tiers[skill][sub], 4 * skill + sub + 1);
        }
        EXPECT_EQ(c.portraits[0].pixels, portrait0);
        EXPECT_EQ(c.portraits[1].pixels, portrait1);
        ASSERT_TRUE(c.voice);
        EXPECT_EQ(c.voice->sample_rate, 11025);
        EXPECT_EQ(c.voice->body.size(), 3u);
        // The voice is a view of the archive's bytes.
        EXPECT_GE(c.voice->body.data(), input.data());
        EXPECT_LE(c.voice->body.data() + 3, input.data() + input.size());

        // Champion::parse takes the archive and the number directly and must agree with
        // archive.champion.
        auto direct = Champion::parse(archive, 4);
        ASSERT_TRUE(direct && *direct);
        EXPECT_EQ((*direct)->stats, c.stats);
        EXPECT_EQ((*direct)->portraits, c.portraits);
    }
}

TEST(Champion, ComposesPortraitsOverTheirUnderlays) {
    const Bytes top = fx::sample_pixels(8, 4, 16, 13);
    fx::NibbleOptions over;
    over.underlay = &portrait0;
    fx::ArchiveBuilder b;
    b.add(22, 1, 8, 0, fx::champion_stats(sample_words(), Order::Little));
    b.add(22, 1, 5, 24, fx::dt_text("Wu"));
    const auto base = b.image(22, 1, 0, fx::raw8(8, 4, portrait0, Order::Little));
    // Variant 1 is a 4-bit overlay coded against portrait0, and the underlay table maps its
    // payload to the base's payload.
    const auto overlay = b.image(22, 1, 1, fx::nibble4(8, 4, top, Order::Little, over));
    b.underlay_table({{overlay, base}});
    const Bytes input = b.build();
    const Archive archive = parsed(input);
    // decode_portrait composes through the underlay table, so the result equals top.
    auto portrait = vek_graphics::champion::decode_portrait(archive, 1, 1);
    ASSERT_TRUE(portrait) << portrait.error().message();
    EXPECT_EQ(portrait->pixels, top);
    auto champion = archive.champion(1);
    ASSERT_TRUE(champion && *champion);
    EXPECT_EQ((*champion)->portraits[1].pixels, top);
    // Without the sound-header bit and without a voice entry: no voice.
    EXPECT_FALSE((*champion)->voice);
}

TEST(Champion, NameReadsAsUtf8WhateverItsEntrysLanguage) {
    struct Case {
        std::uint8_t cls5;
        const char* stored;
        const char* name;
    };
    // As Shift_JIS, C3 AB would be two half-width katakana.
    const Case cases[] = {
        {0x00, "Zo\xC3\xAB", "Zoë"},
        {0x20, "Zo\xC3\xAB", "Zoë"},
        {0x20, "\x82\xA0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {0x30,
         "Gr\xC3\xA4"
         "f \x01'",
         "Gräf {hero_name}"},
    };
    // Names decode as UTF-8 with each invalid byte replaced by U+FFFD, even under nibble 0x20. The
    // 0x01 escape followed by an apostrophe becomes {hero_name}.
    for (const auto& c : cases) {
        Parts p = whole_champion(Order::Big);
        p.name = fx::dt_text(c.stored);
        p.name_cls5 = c.cls5;
        const Bytes input = champion_archive(8, p, Order::Big);
        auto champion = parsed(input).champion(8);
        ASSERT_TRUE(champion && *champion) << c.name;
        // int{} makes the nibble print as a number, not as a character.
        EXPECT_EQ((*champion)->name, c.name) << int{c.cls5};
    }
}

TEST(Champion, VoiceInTheFormTheFlagsSelect) {
    struct Case {
        const char* what;
        std::optional<Bytes> voice;
        std::uint16_t flags;
        std::optional<std::uint16_t> rate;
    };
    // With the 0x20 bit, five bytes give no voice and no error. Without it, the same five bytes
    // are read in the console form at 5500. 0x60 still includes 0x20 and reads the fixture's
    // header.
    const std::vector<Case> cases = {
        {"no voice entry", std::nullopt, 0x20, std::nullopt},
        {"five bytes with the sound-header bit", Bytes{0x11, 0x2B, 0x08, 0x01, 0x00}, 0x20, std::nullopt},
        {"five bytes in the console form", Bytes{0x11, 0x2B, 0x08, 0x01, 0x00}, 0x00, 5500},
        {"with header", fx::sound(8000, Bytes{9}, Order::Little), 0x60, 8000},
    };
    for (const auto& c : cases) {
        Parts p = whole_champion(Order::Little);
        p.voice = c.voice;
        p.flags = c.flags;
        const Bytes input = champion_archive(7, p, Order::Little);
        auto champion = parsed(input).champion(7);
        ASSERT_TRUE(champion && *champion) << c.what;
        // Voice presence must match exactly, so a voice that should be dropped fails the test
        // here.
        ASSERT_EQ((*champion)->voice.has_value(), c.rate.has_value()) << c.what;
        if (c.rate) {
            EXPECT_EQ((*champion)->voice->sample_rate, *c.rate) << c.what;
        }
    }
}

TEST(Champion, ReportsTheEntryAtFault) {
    struct Case {
        std::uint8_t number;
        Parts parts;
        Kind kind;
        const char* message;
    };
    // Each case starts from a whole champion and changes one or two parts.
    auto with = [](auto change) {
        Parts p = whole_champion(Order::Little);
        change(p);
        return p;
    };
    // The statistics record must be exactly 52 bytes, the 26 two-byte words of sample_words; 51
    // and 53 fail alike.
    const Case cases[] = {
        {5, with([](Parts& p) { p.stats = Bytes(51, 0); }), Kind::StatsLength,
         "champion 5: stats record wrong length (expected 52, got 51)"},
        {5, with([](Parts& p) { p.stats = Bytes(53, 0); }), Kind::StatsLength,
         "champion 5: stats record wrong length (expected 52, got 53)"},
        {3, with([](Parts& p) { p.name.reset(); }), Kind::NameMissing,
         "champion 3: name record at (0x16, 0x3, 0x05, 0x18) is missing or non-indexed"},
        {26, with([](Parts& p) {
             // These are scrambled bytes without a terminating NUL, and the message names the last
             // decoded byte, 0x6f, the 'o'.
             p.name = fx::scramble(Bytes{'N', 'o'});
         }),
         Kind::NameDecode,
         "champion 26: name decode failed: dtText has no NUL terminator (final decoded byte is 0x6f)"},
        {3, with([](Parts& p) { p.portrait1.reset(); }), Kind::PortraitMissing,
         "champion 3: portrait variant 1 at (0x16, 0x3, 0x01, 1) is missing or non-indexed"},
        {12, with([](Parts& p) {
             // Three bytes are one short of the 4 bytes the image decoder asks for.
             p.portrait0 = Bytes{1, 2, 3};
         }),
         Kind::PortraitDecode,
         "champion 12: portrait variant 0 decode failed: image payload truncated: needed 4 bytes, got 3"},
        // The first failure wins: a wrong statistics length before a missing
        // name, and a missing name before a broken portrait.
        {5, with([](Parts& p) {
             p.stats = Bytes(51, 0);
             p.name.reset();
         }),
         Kind::StatsLength, "champion 5: stats record wrong length (expected 52, got 51)"},
        {0, with([](Parts& p) {
             p.name.reset();
             p.portrait0 = Bytes{};
         }),
         Kind::NameMissing, "champion 0: name record at (0x16, 0x0, 0x05, 0x18) is missing or non-indexed"},
    };
    // Each failure carries the champion number and has no cause, even the decode failures whose
    // text includes another error's message.
    for (const auto& c : cases) {
        const Bytes input = champion_archive(c.number, c.parts, Order::Little);
        auto champion = parsed(input).champion(c.number);
        ASSERT_FALSE(champion) << c.message;
        EXPECT_EQ(champion.error().kind(), c.kind);
        EXPECT_EQ(champion.error().champion(), c.number);
        EXPECT_EQ(champion.error().message(), c.message);
        EXPECT_EQ(champion.error().cause(), nullptr);
    }
    // The statistics entry's type is never inline, so this one can only be made.
    EXPECT_EQ(ChampionError::stats_inline(31).message(),
              "champion 31: stats record at (0x16, 0x1f, 0x08, 0) is inline, expected indexed");
}

TEST(Champion, NothingWithoutStatisticsAndMissingPortraitsWhereNothingComposes) {
    Parts p = whole_champion(Order::Big);
    // Without statistics the call succeeds with nothing, even though the name, portraits and voice
    // exist.
    p.stats.reset();
    const Bytes no_stats = champion_archive(2, p, Order::Big);
    auto champion = parsed(no_stats).champion(2);
    ASSERT_TRUE(champion) << champion.error().message();
    EXPECT_FALSE(*champion);

    // A portrait entry naming a payload past the archive's, and one in an
    // underlay cycle, compose to nothing: both are missing.
    fx::ArchiveBuilder b;
    // Variant 0 points at payload 77, which doesn't exist.
    b.add_entry({22, 6, 1, 0, 0, 0, 77});
    const auto a = b.image(22, 6, 1, fx::raw8(1, 1, Bytes{1}, Order::Little));
    const auto other = b.add_payload(fx::raw8(1, 1, Bytes{2}, Order::Little));
    // a and other name each other, so variant 1 never reaches a base.
    b.underlay_table({{a, other}, {other, a}});
    const Bytes input = b.build();
    const Archive archive = parsed(input);
    for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}}) {
        auto portrait = vek_graphics::champion::decode_portrait(archive, 6, v);
        ASSERT_FALSE(portrait);
        EXPECT_EQ(portrait.error().kind(), Kind::PortraitMissing);
        // Both come back as PortraitMissing rather than as decode failures, with the variant in
        // sub_index.
        EXPECT_EQ(portrait.error().sub_index(), v);
    }
}

TEST(Champion, CommandStringsInTheRequestedLanguage) {
    fx::ArchiveBuilder b(Order::Big);
    // There are four untranslated strings at cls4 8 to 11. The translations below cover only some
    // slots, and each missing slot falls back to the untranslated one.
    const char* untranslated[] = {"HIT:EX=1 DM=2", "JAB:EX=3", "KICK:DM-4", "SWING:EX=12 DM-3"};
    for (std::uint8_t i = 0; i < 4; ++i)
        b.add(22, 2, 5, static_cast<std::uint8_t>(8 + i), fx::dt_text(untranslated[i]));
    b.add(22, 2, 5, 8, fx::dt_text("SCHLAG:EX=5"), 0x30);
    // German and Language::unknown(0x35) both pick up the entries stored with 0x30 and 0x31, as
    // the cases below expect.
    b.add(22, 2, 5, 10, fx::dt_text("TRITT:DM=6"), 0x31);
    // Stored with 0x20 and read for Japanese, the bytes 82 A0 decode to あ. Names differ: they stay
    // UTF-8 whatever their nibble.
    b.add(22, 2, 5, 9, fx::scramble(Bytes{0x82, 0xA0, ':', 'E', 'X', '7', 0}), 0x20);
    const Bytes input = b.build();
    const Archive archive = parsed(input);

    struct Case {
        Language language;
        std::array<std::string, 4> texts;
    };
    const Case cases[] = {
        {Language::Untranslated, {"HIT:EX=1 DM=2", "JAB:EX=3", "KICK:DM-4", "SWING:EX=12 DM-3"}},
        {Language::German, {"SCHLAG:EX=5", "JAB:EX=3", "TRITT:DM=6", "SWING:EX=12 DM-3"}},
        {Language::Japanese, {"HIT:EX=1 DM=2", "あ:EX7", "KICK:DM-4", "SWING:EX=12 DM-3"}},
        {Language::unknown(0x35), {"SCHLAG:EX=5", "JAB:EX=3", "TRITT:DM=6", "SWING:EX=12 DM-3"}},
    };
    for (const auto& c : cases) {
        auto commands = archive.champion_cmd_strings(2, c.language);
        ASSERT_TRUE(commands) << commands.error().message();
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ((*commands)[i].text, c.texts[i]) << to_string(c.language);
    }
    auto commands = archive.champion_cmd_strings(2, Language::Japanese);
    // The label is the text before the colon. EX7 without '=' still gives experience 7, and DM-3
    // gives damage -3.
    EXPECT_EQ((*commands)[1].label(), "あ");
    EXPECT_EQ((*commands)[1].experience(), 7);
    EXPECT_EQ((*commands)[3].damage(), -3);
}

TEST(Champion, CommandStringErrors) {
    struct Case {
        Language language;
        Kind kind;
        const char* message;
    };
    // Only English and untranslated strings; the untranslated one at 9 is
    // missing and the one at 10 is broken.
    fx::ArchiveBuilder b;
    b.add(22, 2, 5, 8, fx::dt_text("A:EX=1"));
    b.add(22, 2, 5, 9, fx::dt_text("B:EX=1"), 0x10);
    b.add(22, 2, 5, 10, fx::dt_text("C:\x01"));
    b.add(22, 2, 5, 10, fx::dt_text("C:EX=1"), 0x10);
    b.add(22, 2, 5, 11, fx::dt_text("D:EX=1"));
    const Bytes input = b.build();
    const Archive archive = parsed(input);
    // Every language here, Untranslated included, stops at slot 9 before reaching the broken slot
    // 10. Slots are therefore taken in order, and the first failure is the one reported.
    const Case cases[] = {
        {Language::German, Kind::CmdStringMissing,
         "champion 2: cmd string at (0x16, 0x2, 0x05, 0x09) missing or non-indexed in German"},
        {Language::unknown(0x57), Kind::CmdStringMissing,
         "champion 2: cmd string at (0x16, 0x2, 0x05, 0x09) missing or non-indexed in Unknown(87)"},
        {Language::Untranslated, Kind::CmdStringMissing,
         "champion 2: cmd string at (0x16, 0x2, 0x05, 0x09) missing or non-indexed in Untranslated"},
    };
    for (const auto& c : cases) {
        auto commands = archive.champion_cmd_strings(2, c.language);
        ASSERT_FALSE(commands) << c.message;
        EXPECT_EQ(commands.error().kind(), c.kind);
        EXPECT_EQ(commands.error().language(), c.language);
        EXPECT_EQ(commands.error().message(), c.message);
    }
    // English prefers its own string at 10 and never reads the broken untranslated one.
    auto english = archive.champion_cmd_strings(2, Language::English);
    ASSERT_TRUE(english) << english.error().message();
    EXPECT_EQ((*english)[2].text, "C:EX=1");

    fx::ArchiveBuilder broken;
    // Every slot is untranslated and slot 10 is broken, so French falls back to it and fails to
    // decode.
    for (std::uint8_t g = 8; g < 12; ++g)
        broken.add(22, 2, 5, g, g == 10 ? fx::dt_text("C:\x01") : fx::dt_text("X"));
    const Bytes broken_input = broken.build();
    auto commands = parsed(broken_input).champion_cmd_strings(2, Language::French);
    ASSERT_FALSE(commands);
    EXPECT_EQ(commands.error().kind(), Kind::CmdStringDecode);
    // Offset 2 is the 0x01 after "C:", with no bytes left for the escape.
    EXPECT_EQ(
        commands.error().message(),
        "champion 2: cmd string at cls4 = 0x0a decode failed: dtText macro escape truncated at offset 2");
    EXPECT_EQ(commands.error().cause(), nullptr);
}

TEST(ChampionStats, SkillValuesAndFlooredAbilities) {
    ChampionStats stats;
    const std::uint8_t tiers[16] = {0, 1, 10, 25, 26, 31, 32, 33, 255, 2, 3, 4, 5, 6, 7, 8};
    for (std::size_t i = 0; i < 16; ++i)
        stats.skill_tiers[i / 4][i % 4] = tiers[i];
    // For tiers 1 to 25 the value is 2 to the power tier + 6: tier 1 gives 128, tier 10 gives
    // 65536 and tier 25 gives 0x80000000. Tiers 0, 26, 31 and 255 give 0, and tiers 32 and 33 give
    // 64 and 128.
    const std::uint32_t values[16] = {0, 128, 65536, 0x80000000u, 0,    0,    64,   128,
                                      0, 256, 512,   1024,        2048, 4096, 8192, 16384};
    const BaseSkill skills[] = {BaseSkill::Fighter, BaseSkill::Ninja, BaseSkill::Priest, BaseSkill::Wizard};
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(stats.skill_tier_of(skills[i / 4], i % 4), tiers[i]);
        EXPECT_EQ(stats.skill_value_of(skills[i / 4], i % 4), values[i]) << int{tiers[i]};
    }
    // A sub-skill index of 4 throws InternalFailure with the index in its text instead of
    // returning a value.
    try {
        (void)stats.skill_value_of(BaseSkill::Ninja, 4);
        FAIL() << "a sub-skill index of 4 is a broken invariant";
    } catch (const vek::InternalFailure& failure) {
        EXPECT_STREQ(failure.what(), "sub-skill index out of range: 4");
    }
    EXPECT_THROW((void)stats.skill_tier_of(BaseSkill::Fighter, 1000), vek::InternalFailure);

    stats.ability_max = {12, 30, 31, 200, 0, 29, 255};
    // Abilities below 30 are raised to 30 and values of 30 and above are kept, so 12, 0 and 29 all
    // become 30.
    EXPECT_EQ(stats.ability_max_floored(), (std::array<std::uint8_t, 7>{30, 30, 31, 200, 30, 30, 255}));
}

} // namespace
