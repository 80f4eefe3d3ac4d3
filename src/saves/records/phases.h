// The phases of the record stream around the tile chains, each coded with
// single-record chains (a presence bit and, when it is 1, one record): the
// champions' 30 inventory slots each and the cursor item; one chain per
// timer of type 60 or 61; and, after the tile chains, the cloud postfix: one
// 10-bit value per entry the chain coder queued (possessed missiles,
// odd-class chests with their extra bit set).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "saves/checkcode/coder.h"
#include "saves/records/raw_record_arrays.h"
#include "saves/records/record_stream.h"
#include "saves/suppression.h"
#include "saves/timer.h"

namespace vek_saves {

// Inventory slots a decoded champion has.
inline constexpr std::size_t inventory_slots = 30;

using ChampionInventory = std::vector<std::vector<std::optional<CheckcodeRecord>>>;

// 30 slots for each of `champions` champions, then the cursor item.
SuppressionResult<std::pair<ChampionInventory, std::optional<CheckcodeRecord>>>
decode_phases_4_5(CheckcodeDecoder& decoder, std::uint8_t champions);
// The slots of every list given and the cursor item. A champion's list of
// other than 30 slots is refused, since the decoder reads 30.
SuppressionResult<void> encode_phases_4_5(CheckcodeEncoder& encoder, const ChampionInventory& inventory,
                                          const std::optional<CheckcodeRecord>& cursor_item);

// Whether a timer carries a chain: its type is 60 or 61.
bool has_actuator_link(const Timer& timer);

// One chain per timer of type 60 or 61, in timer order.
SuppressionResult<std::vector<TimerActuatorLink>> decode_timer_actuator_links(CheckcodeDecoder& decoder,
                                                                              std::span<const Timer> timers);
// The links' chains, one per such timer. Links run out: SourceTooShort
// (need the timer count); surplus links or a timer_index other than its
// timer's place are refused, as nothing would read them back.
SuppressionResult<void> encode_timer_actuator_links(CheckcodeEncoder& encoder,
                                                    std::span<const TimerActuatorLink> links,
                                                    std::span<const Timer> timers);

// Takes the decoder's queued entries and reads a value for each of type 9 or 14.
SuppressionResult<std::vector<CloudPostfixEntry>> decode_cloud_postfix(CheckcodeDecoder& decoder);
// Writes each entry's value. The entries must be those the encoder queued
// while writing the chains, in count, type and index, and the values fit 10
// bits; the encoder's queue is taken.
SuppressionResult<void> encode_cloud_postfix(CheckcodeEncoder& encoder,
                                             std::span<const CloudPostfixEntry> entries);

// The bytes of the 16 record arrays of the save's dungeon header counts,
// plus 3408.
std::size_t total_raw_array_size(const std::array<std::uint16_t, 16>& counts);

} // namespace vek_saves
