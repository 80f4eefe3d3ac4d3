// Champions: each selectable champion c is a group of entries in category 22
// (champions), item c:
//
//   (22, c, 8, 0)          the 52-byte statistics record
//   (22, c, 5, 24)         the name (a text)
//   (22, c, 1, 0) and 1    the two portraits (images)
//   (22, c, 2, 130)        the voice (a sound, optional)
//   (22, c, 5, 8) to 11    the four command strings, by language
//
// The statistics record is 26 words in the archive's byte order: words 0 to
// 2 are scaled by 10, words 3 to 9 the seven ability maxima and words 10 to
// 25 the sixteen skill tiers (base skill major), of which only the low bytes
// are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "graphics/ent1.h"
#include "graphics/image/image.h"
#include "graphics/sfx.h"
#include "graphics/text.h"
#include "support/error.h"
#include "support/result.h"

namespace vek_graphics {
class Archive;
}

namespace vek_graphics::champion {

// The four base skills; each selects a row of the skill tiers.
enum class BaseSkill : std::uint8_t { Fighter, Ninja, Priest, Wizard };

// The statistics record as stored: 26 words in the archive's byte order.
struct StatsRecord {
    std::array<std::uint16_t, 3> scaled{};
    std::array<std::uint16_t, 7> abilities{};
    std::array<std::uint16_t, 16> skill_tiers{};

    static constexpr std::string_view record_name = "StatsRecord";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("scaled", self.scaled);
        visit("abilities", self.abilities);
        visit("skill_tiers", self.skill_tiers);
    }
};

inline constexpr std::size_t stats_size = 52;

struct ChampionStats {
    // [base skill][sub-skill].
    std::array<std::array<std::uint8_t, 4>, 4> skill_tiers{};
    // Words 0 to 2 times 10, at most 65535.
    std::array<std::uint16_t, 3> scaled_words{};
    std::array<std::uint8_t, 7> ability_max{};

    // The statistics of a stored record: the scaled words and the low bytes.
    static ChampionStats from_record(const StatsRecord& record);

    // The tier of sub-skill `sub` (0 to 3; any other index is a broken invariant).
    std::uint8_t skill_tier_of(BaseSkill skill, std::size_t sub) const;
    // 0 for tier 0, else 64 shifted left by the tier modulo 32, kept to 32 bits.
    std::uint32_t skill_value_of(BaseSkill skill, std::size_t sub) const;
    // The ability maxima, each at least 30.
    std::array<std::uint8_t, 7> ability_max_floored() const;

    bool operator==(const ChampionStats&) const = default;
};

class ChampionError final : public vek::Error {
public:
    enum class Kind {
        StatsInline,
        StatsLength,
        NameMissing,
        NameDecode,
        PortraitMissing,
        PortraitDecode,
        CmdStringMissing,
        CmdStringDecode,
    };

    static ChampionError stats_inline(std::uint8_t champion);
    static ChampionError stats_length(std::uint8_t champion, std::size_t expected, std::size_t got);
    static ChampionError name_missing(std::uint8_t champion);
    static ChampionError name_decode(std::uint8_t champion, text::TextError error);
    static ChampionError portrait_missing(std::uint8_t champion, std::uint8_t variant);
    static ChampionError portrait_decode(std::uint8_t champion, std::uint8_t variant, ImageError error);
    static ChampionError cmd_string_missing(std::uint8_t champion, std::uint8_t cls4, Language language);
    static ChampionError cmd_string_decode(std::uint8_t champion, std::uint8_t cls4, text::TextError error);

    Kind kind() const { return kind_; }
    std::uint8_t champion() const { return champion_; }
    // The portrait variant, or the command string's cls4; else 0.
    std::uint8_t sub_index() const { return sub_index_; }
    // StatsLength: 52 and the payload's length; else 0.
    std::size_t expected() const { return expected_; }
    std::size_t got() const { return got_; }
    // CmdStringMissing's language, else Untranslated.
    Language language() const { return language_; }
    // The wrapped text error of NameDecode and CmdStringDecode, else nullptr.
    const text::TextError* text_error() const { return std::get_if<text::TextError>(&inner_); }
    // The wrapped image error of PortraitDecode, else nullptr.
    const ImageError* image_error() const { return std::get_if<ImageError>(&inner_); }

    std::string message() const override;

private:
    ChampionError(Kind kind, std::uint8_t champion) : kind_(kind), champion_(champion) {}

    Kind kind_;
    std::uint8_t champion_;
    std::uint8_t sub_index_ = 0;
    std::size_t expected_ = 0;
    std::size_t got_ = 0;
    Language language_ = Language::Untranslated;
    std::variant<std::monostate, text::TextError, ImageError> inner_;
};

struct Champion {
    std::uint8_t number = 0;
    std::string name;
    // Variant 0, then variant 1.
    std::array<Image, 2> portraits;
    // A view of the archive's bytes.
    std::optional<Sfx> voice;
    ChampionStats stats;

    // Champion c of the archive; nothing when it has no statistics entry.
    static vek::Result<std::optional<Champion>, ChampionError> parse(const Archive& archive, std::uint8_t c);
};

// Portrait variant v of champion c, composed over its underlays.
vek::Result<Image, ChampionError> decode_portrait(const Archive& archive, std::uint8_t c,
                                                  std::uint8_t variant);

} // namespace vek_graphics::champion

namespace vek_graphics {
using champion::Champion;
using champion::ChampionError;
using champion::ChampionStats;
} // namespace vek_graphics
