// The JSON-only records of the "vek-save" document and their conversions to
// and from the save's own records. Byte blobs are base64 texts (standard
// alphabet, "=" padding) whose lengths the conversions check; integers keep
// their record's widths. Optional members that hold nothing are left out on
// output in these records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/header.h"
#include "saves/effects.h"
#include "saves/gameplay.h"
#include "saves/hero.h"
#include "saves/json/error.h"
#include "saves/records/raw_record_arrays.h"
#include "saves/save_header.h"
#include "saves/savegamebuffer.h"
#include "saves/timer.h"

namespace vek_saves::json {

// Every base64 conversion of the document is one of these two.
std::string enc(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> dec(std::string_view text);

// The 42-byte save header. "save_name" is informational and never read back.
struct HeaderJson {
    std::uint16_t w_timer_flag = 0;
    std::optional<std::string> save_name;
    // Base64 of the 34 name bytes.
    std::string save_name_raw;
    std::uint16_t unknown_36 = 0;
    std::uint16_t unknown_38 = 0;
    std::uint16_t unknown_40 = 0;

    static constexpr std::string_view record_name = "HeaderJson";
    static constexpr bool json_omit_empty = true;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("w_timer_flag", self.w_timer_flag);
        visit("save_name", self.save_name);
        visit("save_name_raw", self.save_name_raw);
        visit("unknown_36", self.unknown_36);
        visit("unknown_38", self.unknown_38);
        visit("unknown_40", self.unknown_40);
    }

    static HeaderJson from_wire(const SaveHeader& header);
    Result<SaveHeader> to_wire() const;

    bool operator==(const HeaderJson&) const = default;
};

// The save's copy of the dungeon header, field for field.
struct FileHeaderJson : vek_dungeon::FileHeader {
    static constexpr std::string_view record_name = "FileHeaderJson";
};

// The game-state block's 27 values.
struct SgbJson : SgbFields {
    static constexpr std::string_view record_name = "SgbJson";

    SaveGameBuffer to_wire(bool big_endian) const;
};

struct EffectsJson : EffectsFields {
    static constexpr std::string_view record_name = "EffectsJson";
};

// A timer's values, not its stored byte order.
struct TimerJson : TimerFields {
    static constexpr std::string_view record_name = "TimerJson";
};

// One champion: the names and statistics at the places of its layout, and
// the whole record. On the way back the named members win over "raw" where
// both describe the same bytes, "heroflag" excepted.
struct ChampionJson {
    std::string name1;
    std::string name2;
    std::uint16_t heroflag = 0;
    std::uint16_t cur_hp = 0;
    std::uint16_t max_hp = 0;
    std::uint16_t cur_stamina = 0;
    std::uint16_t max_stamina = 0;
    std::uint16_t cur_mp = 0;
    std::uint16_t max_mp = 0;
    std::uint16_t food = 0;
    std::uint16_t water = 0;
    std::string raw;

    static constexpr std::string_view record_name = "ChampionJson";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("name1", self.name1);
        visit("name2", self.name2);
        visit("heroflag", self.heroflag);
        visit("cur_hp", self.cur_hp);
        visit("max_hp", self.max_hp);
        visit("cur_stamina", self.cur_stamina);
        visit("max_stamina", self.max_stamina);
        visit("cur_mp", self.cur_mp);
        visit("max_mp", self.max_mp);
        visit("food", self.food);
        visit("water", self.water);
        visit("raw", self.raw);
    }

    static ChampionJson from_wire(const hero::Champion& champion);
    Result<hero::Champion> to_wire(bool big_endian) const;

    bool operator==(const ChampionJson&) const = default;
};

struct GameplayJson {
    SgbJson savegamebuffer;
    // Base64 of 8 and 64 bytes.
    std::string global_flags;
    std::string global_bytes;
    std::vector<std::uint16_t> global_words;
    std::vector<ChampionJson> champions;
    EffectsJson effects;
    std::vector<TimerJson> timers;

    static constexpr std::string_view record_name = "GameplayJson";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("savegamebuffer", self.savegamebuffer);
        visit("global_flags", self.global_flags);
        visit("global_bytes", self.global_bytes);
        visit("global_words", self.global_words);
        visit("champions", self.champions);
        visit("effects", self.effects);
        visit("timers", self.timers);
    }

    static GameplayJson from_wire(const GameplaySections& gameplay);
    // No count is compared with the game-state block here.
    Result<GameplaySections> to_wire(bool big_endian) const;

    bool operator==(const GameplayJson&) const = default;
};

// The raw sections of a save, each in base64.
struct RawSectionsJson {
    std::string obj_link_arrays;
    std::string obj_list;
    // One text per object category 0 to 15.
    std::vector<std::string> raw_record_arrays;
    std::string map_table;
    std::string text_data;
    std::string map_data;
    // The stored bit stream without the flush byte (self-contained form).
    std::optional<std::string> bitstream;
    // The stored stream with the flush byte, from the byte in which the
    // record stream ends (full form).
    std::optional<std::string> bitstream_pad;
    std::uint8_t flush_byte = 0;

    static constexpr std::string_view record_name = "RawSectionsJson";
    static constexpr bool json_omit_empty = true;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("obj_link_arrays", self.obj_link_arrays);
        visit("obj_list", self.obj_list);
        visit("raw_record_arrays", self.raw_record_arrays);
        visit("map_table", self.map_table);
        visit("text_data", self.text_data);
        visit("map_data", self.map_data);
        visit("bitstream", self.bitstream);
        visit("bitstream_pad", self.bitstream_pad);
        visit("flush_byte", self.flush_byte);
    }

    // The 16 arrays decoded, category 0 first; exactly 16 texts are needed.
    Result<RawRecordArrays> record_arrays_wire() const;

    bool operator==(const RawSectionsJson&) const = default;
};

} // namespace vek_saves::json
