/*
 * Codes the record-stream phases outside the tile chains: inventory slots, the cursor item, timer
 * actuator links and the cloud postfix. Each slot and each link is a chain read or written with
 * read_chain/write_chain (or write_slot) using the flags false, false. The cloud postfix consumes
 * the pending_postfix queue that the coder fills while it codes chains. For that reason,
 * decode_cloud_postfix and encode_cloud_postfix only see entries queued by chains coded before
 * them. Decoding and encoding walk the same order, so any reordering on one side must be mirrored
 * on the other.
 */
#include "saves/records/phases.h"

#include <fmt/format.h>

#include "saves/sksave.h"

namespace vek_saves {

namespace {

constexpr std::uint8_t chest_type = 9;
constexpr std::uint8_t missile_type = 14;
constexpr std::uint16_t max_ten_bits = 0x3FF;
// Added unchanged to every total_raw_array_size result.
constexpr std::size_t raw_array_base_size = 3408;

bool is_postfix_type(std::uint8_t rec_type) { return rec_type == chest_type || rec_type == missile_type; }

// An empty chain means an empty slot. Otherwise the slot takes the chain's first record.
SuppressionResult<std::optional<CheckcodeRecord>> read_slot(CheckcodeDecoder& decoder) {
    auto chain = decoder.read_chain(false, false);
    if (!chain) return vek::unexpected(std::move(chain).error());
    if (chain->records.empty()) return std::optional<CheckcodeRecord>();
    return std::optional<CheckcodeRecord>(std::move(chain->records.front()));
}

SuppressionResult<void> write_slot(CheckcodeEncoder& encoder, const std::optional<CheckcodeRecord>& slot,
                                   std::string_view name) {
    // A null pointer tells the encoder to write an absent slot. An encoder error is prefixed with
    // the field path given in `name`.
    auto r = encoder.write_slot(slot ? &*slot : nullptr);
    if (!r) return vek::unexpected(std::move(r).error().within(name));
    return {};
}

} // namespace

// Reads champion 0's 30 slots, then champion 1's, and so on, with the cursor item last. On the
// first failing read the error is returned and the partial inventory is dropped.
SuppressionResult<std::pair<ChampionInventory, std::optional<CheckcodeRecord>>>
decode_phases_4_5(CheckcodeDecoder& decoder, std::uint8_t champions) {
    ChampionInventory inventory(champions);
    for (auto& slots : inventory) {
        slots.reserve(inventory_slots);
        for (std::size_t s = 0; s < inventory_slots; ++s) {
            auto slot = read_slot(decoder);
            if (!slot) return vek::unexpected(std::move(slot).error());
            slots.push_back(std::move(*slot));
        }
    }
    auto cursor = read_slot(decoder);
    if (!cursor) return vek::unexpected(std::move(cursor).error());
    return std::pair{std::move(inventory), std::move(*cursor)};
}

SuppressionResult<void> encode_phases_4_5(CheckcodeEncoder& encoder, const ChampionInventory& inventory,
                                          const std::optional<CheckcodeRecord>& cursor_item) {
    for (std::size_t c = 0; c < inventory.size(); ++c) {
        const auto& slots = inventory[c];
        // Each champion's list is checked just before its slots are written. When a later list is
        // refused, earlier champions' slots are already in the encoder.
        if (slots.size() != inventory_slots) {
            return vek::unexpected(SuppressionError::unencodable(
                fmt::format("champion_inventory[{}]", c),
                fmt::format("{} slots where a champion's inventory is read as {}", slots.size(),
                            inventory_slots)));
        }
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (auto r = write_slot(encoder, slots[s], fmt::format("champion_inventory[{}][{}]", c, s)); !r)
                return r;
        }
    }
    return write_slot(encoder, cursor_item, "cursor_item");
}

bool has_actuator_link(const Timer& timer) { return timer.ttype == 60 || timer.ttype == 61; }

// Each link records i, the timer's place in `timers`. Timers of other types read no bits.
SuppressionResult<std::vector<TimerActuatorLink>> decode_timer_actuator_links(CheckcodeDecoder& decoder,
                                                                              std::span<const Timer> timers) {
    std::vector<TimerActuatorLink> links;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (!has_actuator_link(timers[i])) continue;
        auto chain = decoder.read_chain(false, false);
        if (!chain) return vek::unexpected(std::move(chain).error());
        links.push_back({i, std::move(*chain)});
    }
    return links;
}

SuppressionResult<void> encode_timer_actuator_links(CheckcodeEncoder& encoder,
                                                    std::span<const TimerActuatorLink> links,
                                                    std::span<const Timer> timers) {
    // Counted ahead only to report the expected number in the errors below.
    std::size_t linked = 0;
    for (const Timer& timer : timers)
        linked += has_actuator_link(timer) ? 1 : 0;
    // `next` indexes the link that the next linked timer consumes. Example: timer types [60, 3,
    // 61] need links with timer_index 0 and then 2. A single link fails at i = 2 with
    // source_too_short(2, 1).
    std::size_t next = 0;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (!has_actuator_link(timers[i])) continue;
        if (next >= links.size())
            return vek::unexpected(SuppressionError::source_too_short(linked, links.size()));
        const TimerActuatorLink& link = links[next];
        const std::string name = fmt::format("timer_actuator_links[{}]", next);
        if (link.timer_index != i) {
            return vek::unexpected(SuppressionError::unencodable(
                name + ".timer_index",
                fmt::format("{} where this link belongs to timer {}, the next of type 60 or 61",
                            link.timer_index, i)));
        }
        if (auto r = encoder.write_chain(link.chain, false, false); !r)
            return vek::unexpected(std::move(r).error().within(name + ".chain"));
        ++next;
    }
    // Surplus links are detected only after every expected chain has been written.
    if (links.size() > linked) {
        return vek::unexpected(SuppressionError::unencodable(
            "timer_actuator_links",
            fmt::format("{} links where {} timers of type 60 or 61 carry one; the rest would be lost",
                        links.size(), linked)));
    }
    return {};
}

SuppressionResult<std::vector<CloudPostfixEntry>> decode_cloud_postfix(CheckcodeDecoder& decoder) {
    // std::exchange empties the decoder's queue, so a second call reads nothing.
    const std::vector<PendingPostfix> pending = std::exchange(decoder.pending_postfix, {});
    std::vector<CloudPostfixEntry> out;
    for (const PendingPostfix& entry : pending) {
        // Queued entries of other types are skipped without reading any bits.
        if (!is_postfix_type(entry.rec_type)) continue;
        auto value = read_ten_bit_value(decoder.bits, decoder.big_endian);
        if (!value) return vek::unexpected(std::move(value).error());
        out.push_back({entry.rec_type, entry.rec_index, *value});
    }
    return out;
}

SuppressionResult<void> encode_cloud_postfix(CheckcodeEncoder& encoder,
                                             std::span<const CloudPostfixEntry> entries) {
    std::vector<PendingPostfix> queued;
    // The encoder's queue is emptied even when the entries below are refused.
    for (const PendingPostfix& entry : std::exchange(encoder.pending_postfix, {})) {
        if (is_postfix_type(entry.rec_type)) queued.push_back(entry);
    }
    // Count, types, indices and value ranges are all checked before any bits are written. A
    // refusal therefore writes no postfix.
    if (entries.size() != queued.size()) {
        return vek::unexpected(SuppressionError::unencodable(
            "cloud_postfix",
            fmt::format("{} entries where the chains written queue {}", entries.size(), queued.size())));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CloudPostfixEntry& entry = entries[i];
        const auto field = [i](std::string_view name) {
            return fmt::format("cloud_postfix[{}].{}", i, name);
        };
        if (entry.rec_type != queued[i].rec_type) {
            return vek::unexpected(SuppressionError::unencodable(
                field("rec_type"), fmt::format("{} where the chains written queue an entry of type {}",
                                               entry.rec_type, queued[i].rec_type)));
        }
        if (entry.rec_index != queued[i].rec_index) {
            return vek::unexpected(SuppressionError::unencodable(
                field("rec_index"), fmt::format("{} where the chains written queue index {}", entry.rec_index,
                                                queued[i].rec_index)));
        }
        if (entry.value_10bit > max_ten_bits) {
            return vek::unexpected(SuppressionError::unencodable(
                field("value_10bit"), fmt::format("{} is wider than its 10 coded bits (at most {})",
                                                  entry.value_10bit, max_ten_bits)));
        }
    }
    // Values are written in queue order, the same order decode_cloud_postfix reads them.
    for (const CloudPostfixEntry& entry : entries)
        write_ten_bit_value(encoder.bits, entry.value_10bit, encoder.big_endian);
    return {};
}

// Example: all counts zero gives 3408; a count of 2 in category c adds 2 * record_size(c).
std::size_t total_raw_array_size(const std::array<std::uint16_t, 16>& counts) {
    std::size_t total = raw_array_base_size;
    for (std::size_t c = 0; c < counts.size(); ++c)
        total += std::size_t{counts[c]} * record_size(c);
    return total;
}

} // namespace vek_saves
