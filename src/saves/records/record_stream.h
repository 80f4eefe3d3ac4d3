// RecordStream: the decoded object record stream that follows the gameplay
// sections in a save's bit stream. In stream order: each champion's 30
// inventory slots and the cursor item, one chain per timer of type 60 or 61,
// one entry per tile of every map, and the cloud postfix (one 10-bit value per
// entry the chain coder queued). The stored bits behind it are copied from
// phase7_end_bit by the re-encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "saves/checkcode.h"
#include "saves/records/raw_record_arrays.h"
#include "saves/records/tile_chain.h"

namespace vek_saves {

// The chain coded for one timer of type 60 or 61 (at most one record).
struct TimerActuatorLink {
    // The timer's place in the gameplay timer list.
    std::size_t timer_index = 0;
    CheckcodeChain chain;

    static constexpr std::string_view record_name = "TimerActuatorLink";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("timer_index", self.timer_index);
        visit("chain", self.chain);
    }

    bool operator==(const TimerActuatorLink&) const = default;
};

// One value of the cloud postfix.
struct CloudPostfixEntry {
    // 9 or 14 when decoded.
    std::uint8_t rec_type = 0;
    std::uint16_t rec_index = 0;
    // 0 to 1023.
    std::uint16_t value_10bit = 0;

    static constexpr std::string_view record_name = "CloudPostfixEntry";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("rec_type", self.rec_type);
        visit("rec_index", self.rec_index);
        visit("value_10bit", self.value_10bit);
    }

    bool operator==(const CloudPostfixEntry&) const = default;
};

struct RecordStream {
    // A copy of the save's 16 raw record arrays, taken when the stream was decoded.
    RawRecordArrays raw_arrays;
    // One entry per tile, in walk order.
    std::vector<TileChain> tile_chains;
    // One list per champion of one optional record per inventory slot (30 when decoded).
    std::vector<std::vector<std::optional<CheckcodeRecord>>> champion_inventory;
    std::optional<CheckcodeRecord> cursor_item;
    std::vector<TimerActuatorLink> timer_actuator_links;
    std::vector<CloudPostfixEntry> cloud_postfix;
    // Where the record stream ends, in bits from the first bit of the stream.
    std::uint64_t phase7_end_bit = 0;

    static constexpr std::string_view record_name = "RecordStream";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("raw_arrays", self.raw_arrays);
        visit("tile_chains", self.tile_chains);
        visit("champion_inventory", self.champion_inventory);
        visit("cursor_item", self.cursor_item);
        visit("timer_actuator_links", self.timer_actuator_links);
        visit("cloud_postfix", self.cloud_postfix);
        visit("phase7_end_bit", self.phase7_end_bit);
    }

    bool operator==(const RecordStream&) const = default;
};

} // namespace vek_saves
