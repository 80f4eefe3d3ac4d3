/*
 * Reads a champion's entries in category 22 into a Champion: the statistics record, the name, two
 * portraits and an optional voice, and, through Archive::champion_cmd_strings, the four command
 * strings of one language. Champion::parse looks up the statistics entry first. If there is none,
 * it yields nothing; otherwise any later part that is missing or fails to decode turns the whole
 * call into a ChampionError, whose factory records the champion and the sub-index involved.
 * ChampionStats turns the raw 26-word record into scaled words, ability maxima and a 4 by 4 tier
 * table, and derives values from them.
 */
#include "graphics/champion.h"

#include <fmt/format.h>

#include <algorithm>

#include "graphics/archive.h"
#include "support/binio/reader.h"
#include "support/internal_failure.h"

namespace vek_graphics::champion {

namespace {

constexpr std::uint8_t champions_cls1 = 22;
constexpr std::uint8_t stats_cls4 = 0;
constexpr std::uint8_t name_cls4 = 24;
constexpr std::uint8_t voice_cls4 = 130;
constexpr std::array<std::uint8_t, 4> cmd_string_cls4 = {8, 9, 10, 11};
// The multiplier for words 0 to 2 in from_record; a word of 7000 becomes 70000 and is then clamped
// to 65535.
constexpr std::uint32_t scale = 10;
// The lower bound used by ability_max_floored: a stored maximum of 25 reads as 30, while 45 stays
// 45.
constexpr std::uint8_t ability_floor = 30;

// Keeps only the low 8 bits of a word, so 0x1234 becomes 0x34.
std::uint8_t low_byte(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }

std::size_t checked_sub_skill(std::size_t sub) {
    // Only indices 0 to 3 are allowed; a larger index is reported as an internal failure instead
    // of being read.
    if (sub >= 4) vek::fail_internal(fmt::format("sub-skill index out of range: {}", sub));
    return sub;
}

// The payload of an entry that must name one; nothing for none or an inline value.
std::optional<ByteView> payload_of(std::optional<Lookup> found) {
    // A missing entry and an entry found without a payload both give nothing, so callers treat the
    // two alike.
    return found ? found->payload() : std::nullopt;
}

} // namespace

ChampionStats ChampionStats::from_record(const StatsRecord& record) {
    ChampionStats stats;
    // The product is formed in 32 bits before clamping, so a large word saturates at 65535 instead
    // of wrapping around in 16 bits.
    for (std::size_t i = 0; i < record.scaled.size(); ++i)
        stats.scaled_words[i] =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(record.scaled[i] * scale, 0xFFFF));
    std::transform(record.abilities.begin(), record.abilities.end(), stats.ability_max.begin(), low_byte);
    // Word i goes to row i / 4 and column i % 4. Words 0 to 3 are therefore Fighter's sub-skills,
    // and i = 9 lands in [2][1], Priest's second sub-skill.
    for (std::size_t i = 0; i < record.skill_tiers.size(); ++i)
        stats.skill_tiers[i / 4][i % 4] = low_byte(record.skill_tiers[i]);
    return stats;
}

std::uint8_t ChampionStats::skill_tier_of(BaseSkill skill, std::size_t sub) const {
    // Both lookups use at, so an out-of-range base skill is also checked.
    return skill_tiers.at(static_cast<std::size_t>(skill)).at(checked_sub_skill(sub));
}

std::uint32_t ChampionStats::skill_value_of(BaseSkill skill, std::size_t sub) const {
    const std::uint32_t tier = skill_tier_of(skill, sub);
    // For example, tier 3 gives 64 << 3 = 512, and tier 25 gives 2^31. Tier 26 gives 0, since 64
    // << 26 is 2^32 and its only set bit is dropped. Tier 33 gives 128, since the shift is taken
    // modulo 32.
    if (tier == 0) return 0;
    // Unsigned: bits shifted past 32 are dropped.
    return std::uint32_t{64} << (tier % 32);
}

std::array<std::uint8_t, 7> ChampionStats::ability_max_floored() const {
    std::array<std::uint8_t, 7> out{};
    std::transform(ability_max.begin(), ability_max.end(), out.begin(),
                   [](std::uint8_t v) { return std::max(v, ability_floor); });
    return out;
}

ChampionError ChampionError::stats_inline(std::uint8_t champion) {
    return ChampionError(Kind::StatsInline, champion);
}

ChampionError ChampionError::stats_length(std::uint8_t champion, std::size_t expected, std::size_t got) {
    ChampionError e(Kind::StatsLength, champion);
    e.expected_ = expected;
    e.got_ = got;
    return e;
}

ChampionError ChampionError::name_missing(std::uint8_t champion) {
    return ChampionError(Kind::NameMissing, champion);
}

ChampionError ChampionError::name_decode(std::uint8_t champion, text::TextError error) {
    ChampionError e(Kind::NameDecode, champion);
    e.inner_ = std::move(error);
    return e;
}

ChampionError ChampionError::portrait_missing(std::uint8_t champion, std::uint8_t variant) {
    ChampionError e(Kind::PortraitMissing, champion);
    e.sub_index_ = variant;
    return e;
}

ChampionError ChampionError::portrait_decode(std::uint8_t champion, std::uint8_t variant, ImageError error) {
    ChampionError e(Kind::PortraitDecode, champion);
    e.sub_index_ = variant;
    e.inner_ = std::move(error);
    return e;
}

ChampionError ChampionError::cmd_string_missing(std::uint8_t champion, std::uint8_t cls4, Language language) {
    ChampionError e(Kind::CmdStringMissing, champion);
    e.sub_index_ = cls4;
    e.language_ = language;
    return e;
}

ChampionError ChampionError::cmd_string_decode(std::uint8_t champion, std::uint8_t cls4,
                                               text::TextError error) {
    ChampionError e(Kind::CmdStringDecode, champion);
    e.sub_index_ = cls4;
    e.inner_ = std::move(error);
    return e;
}

std::string ChampionError::message() const {
    const unsigned c = champion_;
    const unsigned sub = sub_index_;
    switch (kind_) {
    case Kind::StatsInline:
        return fmt::format("champion {}: stats record at (0x16, {:#x}, 0x08, 0) is inline, expected indexed",
                           c, c);
    case Kind::StatsLength:
        return fmt::format("champion {}: stats record wrong length (expected {}, got {})", c, expected_,
                           got_);
    case Kind::NameMissing:
        return fmt::format("champion {}: name record at (0x16, {:#x}, 0x05, 0x18) is missing or non-indexed",
                           c, c);
    case Kind::NameDecode:
        return fmt::format("champion {}: name decode failed: {}", c, text_error()->message());
    case Kind::PortraitMissing:
        return fmt::format(
            "champion {}: portrait variant {} at (0x16, {:#x}, 0x01, {}) is missing or non-indexed", c, sub,
            c, sub);
    case Kind::PortraitDecode:
        return fmt::format("champion {}: portrait variant {} decode failed: {}", c, sub,
                           image_error()->message());
    case Kind::CmdStringMissing:
        return fmt::format(
            "champion {}: cmd string at (0x16, {:#x}, 0x05, {:#04x}) missing or non-indexed in {}", c, c, sub,
            to_string(language_));
    case Kind::CmdStringDecode:
        return fmt::format("champion {}: cmd string at cls4 = {:#04x} decode failed: {}", c, sub,
                           text_error()->message());
    }
    // Reached only when kind_ holds a value outside the enumerators listed above.
    vek::fail_internal("unknown ChampionError kind");
}

vek::Result<Image, ChampionError> decode_portrait(const Archive& archive, std::uint8_t c,
                                                  std::uint8_t variant) {
    // The entry's data field is the payload index handed to composition, not the payload itself.
    const GraphicFileEntry* e = archive.ent1().find(champions_cls1, c, ent1::entry_type::image, variant);
    if (e == nullptr) return vek::unexpected(ChampionError::portrait_missing(c, variant));
    // compose fails on a decode error, and it yields an empty optional when the underlay chain
    // runs past an entry index or exceeds its length budget. The empty case is reported as a
    // missing portrait.
    auto image = archive.compose_image_at_dbidx(e->data);
    if (!image) return vek::unexpected(ChampionError::portrait_decode(c, variant, std::move(image).error()));
    if (!*image) return vek::unexpected(ChampionError::portrait_missing(c, variant));
    // The first dereference unwraps the result and the second unwraps the optional.
    return std::move(**image);
}

vek::Result<std::optional<Champion>, ChampionError> Champion::parse(const Archive& archive, std::uint8_t c) {
    // Only the statistics entry decides whether champion c exists; without it, the other entries
    // are not looked at.
    const auto stats_entry = archive.find(champions_cls1, c, ent1::entry_type::data_table, stats_cls4);
    if (!stats_entry) return std::nullopt;
    const auto stats_bytes = stats_entry->payload();
    // A found entry without a payload holds an inline value, which cannot be a 52-byte record.
    if (!stats_bytes) return vek::unexpected(ChampionError::stats_inline(c));
    if (stats_bytes->size() != stats_size)
        return vek::unexpected(ChampionError::stats_length(c, stats_size, stats_bytes->size()));
    // The words follow the archive's own byte order.
    const auto order = archive.big_endian() ? vek_binio::Endian::Big : vek_binio::Endian::Little;
    const auto record = vek_binio::parse_record<StatsRecord>(*stats_bytes, order);
    // The exact length was checked above, so parse_record running short can only mean a broken
    // invariant.
    if (!record) vek::fail_internal("champion statistics read past their checked length");

    // A missing name and an inline name both end in NameMissing.
    const auto name_bytes = payload_of(archive.find(champions_cls1, c, ent1::entry_type::text, name_cls4));
    if (!name_bytes) return vek::unexpected(ChampionError::name_missing(c));
    // The name is shown as UTF-8 whatever the archive's language.
    auto name = text::Text::parse(*name_bytes, Language::Untranslated);
    if (!name) return vek::unexpected(ChampionError::name_decode(c, std::move(name).error()));

    Champion champion;
    champion.number = c;
    champion.name = name->to_display_string();
    // Both variants, 0 and 1, must decode. The first failure ends the parse, so no partly built
    // champion is ever returned.
    for (std::uint8_t v = 0; v < champion.portraits.size(); ++v) {
        auto portrait = decode_portrait(archive, c, v);
        if (!portrait) return vek::unexpected(std::move(portrait).error());
        champion.portraits[v] = std::move(*portrait);
    }
    // An absent or inline voice leaves voice empty without failing the parse.
    if (const auto voice = payload_of(archive.find(champions_cls1, c, ent1::entry_type::sound, voice_cls4)))
        champion.voice = Sfx::parse_with_flags(*voice, archive.big_endian(), archive.feature_flags());
    // The stats are filled in only after every other part has succeeded.
    champion.stats = ChampionStats::from_record(*record);
    return champion;
}

} // namespace vek_graphics::champion

namespace vek_graphics {

vek::Result<std::optional<Champion>, ChampionError> Archive::champion(std::uint8_t c) const {
    return Champion::parse(*this, c);
}

vek::Result<std::array<CmdString, 4>, ChampionError> Archive::champion_cmd_strings(std::uint8_t c,
                                                                                   Language language) const {
    // The slots follow cmd_string_cls4, so slot i holds cls4 8 + i. The first missing or
    // undecodable string fails the whole call.
    std::array<CmdString, 4> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t g = champion::cmd_string_cls4[i];
        const auto found = find_in_language(champion::champions_cls1, c, ent1::entry_type::text, g, language);
        const auto payload = champion::payload_of(found);
        if (!payload) return vek::unexpected(ChampionError::cmd_string_missing(c, g, language));
        // Unlike the name, each command string is decoded in the requested language.
        auto text = text::Text::parse(*payload, language);
        if (!text) return vek::unexpected(ChampionError::cmd_string_decode(c, g, std::move(text).error()));
        out[i].text = text->to_display_string();
    }
    return out;
}

} // namespace vek_graphics
