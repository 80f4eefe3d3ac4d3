#include "saves/records/read_back.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace vek_saves {

namespace {

// A place below some field: the rest of its path, and what the written save
// holds there instead (empty when the path says enough).
struct Place {
    std::string path;
    std::string instead;
};

std::optional<Place> record_list_place(const std::vector<CheckcodeRecord>& got,
                                       const std::vector<CheckcodeRecord>& want);

std::string shown(bool v) { return v ? "true" : "false"; }
template <class T> std::string shown(const T& v) { return fmt::format("{}", +v); }
template <class T> std::string shown(const std::optional<T>& v) { return v ? shown(*v) : "absent"; }

// A member that holds one value: its name, and the value it reads back as.
template <class T> std::optional<Place> value_place(const char* member, const T& got, const T& want) {
    if (got == want) return std::nullopt;
    return Place{std::string(".") + member, fmt::format("{} reads back as {}", shown(want), shown(got))};
}

std::optional<Place> byte_place(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            return Place{fmt::format("[{}]", i),
                         fmt::format("{:#04x} reads back as {:#04x}", want[i], got[i])};
    }
    if (got.size() == want.size()) return std::nullopt;
    return Place{"", fmt::format("{} bytes read back as {}", want.size(), got.size())};
}

std::optional<Place> under(const std::string& member, std::optional<Place> at) {
    if (!at) return std::nullopt;
    return Place{member + at->path, at->instead};
}

// The members in the order the chain coder writes them.
std::optional<Place> record_place(const CheckcodeRecord& got, const CheckcodeRecord& want) {
    if (auto at = value_place("rec_type", got.rec_type, want.rec_type)) return at;
    if (auto at = value_place("index_offset", got.index_offset, want.index_offset)) return at;
    if (auto at = value_place("termination_value", got.termination_value, want.termination_value)) return at;
    if (auto at = value_place("ai_spec_flags", got.ai_spec_flags, want.ai_spec_flags)) return at;
    if (auto at = value_place("chest_class", got.chest_class, want.chest_class)) return at;
    if (auto at = under(".data", byte_place(got.data, want.data))) return at;
    if (auto at = value_place("chest_extra_flag", got.chest_extra_flag, want.chest_extra_flag)) return at;
    if (auto at = under(".sub_records", record_list_place(got.sub_records, want.sub_records))) return at;
    if (auto at = value_place("cloud_index", got.cloud_index, want.cloud_index)) return at;
    return value_place("chest_class_high_bit", got.chest_class_high_bit, want.chest_class_high_bit);
}

std::optional<Place> record_list_place(const std::vector<CheckcodeRecord>& got,
                                       const std::vector<CheckcodeRecord>& want) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (auto at = under(fmt::format("[{}]", i), record_place(got[i], want[i]))) return at;
    }
    if (got.size() == want.size()) return std::nullopt;
    return Place{"", fmt::format("{} records read back as {}", want.size(), got.size())};
}

std::optional<Place> slot_place(const std::optional<CheckcodeRecord>& got,
                                const std::optional<CheckcodeRecord>& want) {
    if (got && want) return record_place(*got, *want);
    if (got.has_value() == want.has_value()) return std::nullopt;
    return Place{"", want ? "the record reads back as none" : "an empty slot reads back with a record"};
}

// The members in the order the tile coder writes them.
std::optional<Place> fixed_record_place(const ExistingChainRead& got, const ExistingChainRead& want) {
    if (auto at = value_place("rec_type", got.rec_type, want.rec_type)) return at;
    if (auto at = value_place("actuator_extra", got.actuator_extra, want.actuator_extra)) return at;
    return under(".body", byte_place(got.body, want.body));
}

std::optional<Place> tile_place(const TileChain& got, const TileChain& want) {
    if (auto at = value_place("floor_bits", got.floor_bits, want.floor_bits)) return at;
    if (auto at = value_place("should_read_chain", got.should_read_chain, want.should_read_chain)) return at;
    const auto& reads = want.existing_chain_reads;
    for (std::size_t k = 0; k < std::min(got.existing_chain_reads.size(), reads.size()); ++k) {
        if (auto at = under(fmt::format(".existing_chain_reads[{}]", k),
                            fixed_record_place(got.existing_chain_reads[k], reads[k])))
            return at;
    }
    if (got.existing_chain_reads.size() != reads.size()) {
        return Place{".existing_chain_reads", fmt::format("{} records read back as {}", reads.size(),
                                                          got.existing_chain_reads.size())};
    }
    return under(".appended_records.records",
                 record_list_place(got.appended_records.records, want.appended_records.records));
}

SuppressionError refusal(std::string path, const std::string& what, const std::string& instead) {
    std::string detail = what + " would read back otherwise from the written save";
    if (!instead.empty()) detail += ": " + instead;
    return SuppressionError::unencodable(std::move(path), std::move(detail));
}

// The first place in two lists where `place` (got, want) finds a difference,
// or where one list runs out.
template <class T, class PlaceOf>
std::optional<SuppressionError> list_difference(const std::vector<T>& got, const std::vector<T>& want,
                                                const std::string& field, PlaceOf&& place) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (auto at = place(got[i], want[i]))
            return refusal(fmt::format("{}[{}]{}", field, i, at->path), "it", at->instead);
    }
    if (got.size() == want.size()) return std::nullopt;
    return refusal(field, "it", fmt::format("{} entries read back as {}", want.size(), got.size()));
}

} // namespace

std::optional<SuppressionError> read_back_difference(const RecordStream& got, const RecordStream& want) {
    const auto inventory = [](const auto& got_slots, const auto& want_slots) {
        return list_difference(got_slots, want_slots, "", slot_place);
    };
    const auto& held = want.champion_inventory;
    for (std::size_t c = 0; c < std::min(got.champion_inventory.size(), held.size()); ++c) {
        if (auto e = inventory(got.champion_inventory[c], held[c]))
            return std::move(*e).within(fmt::format("champion_inventory[{}]", c));
    }
    if (got.champion_inventory.size() != held.size()) {
        return refusal(
            "champion_inventory", "it",
            fmt::format("{} inventories read back as {}", held.size(), got.champion_inventory.size()));
    }
    if (auto at = slot_place(got.cursor_item, want.cursor_item))
        return refusal("cursor_item" + at->path, "it", at->instead);
    if (auto e = list_difference(
            got.timer_actuator_links, want.timer_actuator_links, "timer_actuator_links",
            [](const TimerActuatorLink& g, const TimerActuatorLink& w) -> std::optional<Place> {
                if (auto at = value_place("timer_index", g.timer_index, w.timer_index)) return at;
                return under(".chain.records", record_list_place(g.chain.records, w.chain.records));
            }))
        return e;
    const auto& tiles = want.tile_chains;
    for (std::size_t g = 0; g < std::min(got.tile_chains.size(), tiles.size()); ++g) {
        if (auto at = tile_place(got.tile_chains[g], tiles[g])) {
            const TileChain& t = tiles[g];
            return refusal(fmt::format("tile_chains[{}]{}", g, at->path),
                           fmt::format("tile ({}, {}) of map {}", t.tile_x, t.tile_y, t.map_index),
                           at->instead);
        }
    }
    if (got.tile_chains.size() != tiles.size()) {
        return refusal("tile_chains", "it",
                       fmt::format("{} entries read back as {}", tiles.size(), got.tile_chains.size()));
    }
    return list_difference(
        got.cloud_postfix, want.cloud_postfix, "cloud_postfix",
        [](const CloudPostfixEntry& g, const CloudPostfixEntry& w) -> std::optional<Place> {
            if (auto at = value_place("rec_type", g.rec_type, w.rec_type)) return at;
            if (auto at = value_place("rec_index", g.rec_index, w.rec_index)) return at;
            return value_place("value_10bit", g.value_10bit, w.value_10bit);
        });
}

} // namespace vek_saves
