// The coded objects of a save's record stream. Every object of the stream
// (on a tile, in an inventory slot, on the cursor, linked to a timer) is
// stored as a chain of records: a presence bit, a 4-bit record type, a few
// values that depend on the type and the context, the record body through a
// per-type mask, and nested chains for a creature's possessions, a chest's
// contents and a missile's projectile. These are the decoded forms; each is
// written to JSON with every key (an absent value as null) and read back from
// an object or an array of its values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "saves/checkcode/dungeon_object.h"
#include "saves/checkcode/object_edit_error.h"
#include "support/result.h"

namespace vek_saves {

struct CheckcodeRecord {
    // The object category 0 to 15; 11 to 13 carry no body.
    std::uint8_t rec_type = 0;
    // The record body in the save's byte order, the type's record size long;
    // every bit its mask does not cover is 0. Empty for 11 to 13 and for a
    // cloud coded in a projectile chain.
    std::vector<std::uint8_t> data;
    // Creatures: the 7-bit species value coded ahead of the body.
    std::optional<std::uint8_t> ai_spec_flags;
    // Chests: the 2-bit class coded ahead of the body.
    std::optional<std::uint8_t> chest_class;
    // A creature's possessions, a chest's contents, a missile's projectile.
    std::vector<CheckcodeRecord> sub_records;
    // A cloud outside a projectile chain: the 10-bit value behind its body.
    std::optional<std::uint16_t> cloud_index;
    // A cloud in a projectile chain: 0xFF80 plus its 7-bit value.
    std::optional<std::uint16_t> termination_value;
    // The 2-bit value of every record but a creature in a chain coded with index offsets.
    std::optional<std::uint8_t> index_offset;
    // A chest of odd class: the one bit behind its body.
    std::optional<bool> chest_extra_flag;
    // Carried by the record and its JSON form only; never coded.
    bool chest_class_high_bit = false;

    static constexpr std::string_view record_name = "CheckcodeRecord";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("rec_type", self.rec_type);
        visit("data", self.data);
        visit("ai_spec_flags", self.ai_spec_flags);
        visit("chest_class", self.chest_class);
        visit("sub_records", self.sub_records);
        visit("cloud_index", self.cloud_index);
        visit("termination_value", self.termination_value);
        visit("index_offset", self.index_offset);
        visit("chest_extra_flag", self.chest_extra_flag);
        visit("chest_class_high_bit", self.chest_class_high_bit);
    }

    // Puts the object's record, written in the given byte order, in place of
    // `data`; the object must be of the record's type and as long as `data`.
    // On failure the record is unchanged.
    vek::Result<void, ObjectEditError> set_object(bool big_endian, const DungeonObject& object);
    // The record of `rec_type` read from the start of `data`; nothing for
    // types without records and for a body too short for its record.
    std::optional<DungeonObject> decode_object(bool big_endian) const;

    bool operator==(const CheckcodeRecord&) const = default;
};

// A list of coded records in stream order.
struct CheckcodeChain {
    std::vector<CheckcodeRecord> records;

    static constexpr std::string_view record_name = "CheckcodeChain";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("records", self.records);
    }

    bool operator==(const CheckcodeChain&) const = default;
};

} // namespace vek_saves
