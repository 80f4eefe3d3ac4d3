/*
 * Compares two record streams member by member, in the order the coders write them, and stops at
 * the first difference. Each comparer returns a Place: a path suffix plus a note on what the
 * written save holds instead. `under` builds the full path bottom-up by prefixing member names or
 * indices. read_back_difference then turns the first Place into an Unencodable SuppressionError
 * through refusal. record_place and record_list_place call each other through sub_records, hence
 * the forward declaration.
 */
#include "saves/records/read_back.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace vek_saves {

namespace {

// A place below some field: the rest of its path, and what the written save
// holds there instead (empty when the path says enough).
struct Place {
    // Starts with "." or "[" so it can be appended to a parent field name; empty when the parent
    // itself differs.
    std::string path;
    std::string instead;
};

std::optional<Place> record_list_place(const std::vector<CheckcodeRecord>& got,
                                       const std::vector<CheckcodeRecord>& want);

std::string shown(bool v) { return v ? "true" : "false"; }
// Unary plus promotes small integer types such as std::uint8_t to int, so they print as numbers
// rather than characters.
template <class T> std::string shown(const T& v) { return fmt::format("{}", +v); }
template <class T> std::string shown(const std::optional<T>& v) { return v ? shown(*v) : "absent"; }

// A member that holds one value: its name, and the value it reads back as.
template <class T> std::optional<Place> value_place(const char* member, const T& got, const T& want) {
    if (got == want) return std::nullopt;
    // Example: rec_type written as 5 and read back as 6 gives path ".rec_type" and "5 reads back
    // as 6".
    return Place{std::string(".") + member, fmt::format("{} reads back as {}", shown(want), shown(got))};
}

// Example: want {0x00, 0xff} and got {0x00, 0x3d} gives "[1]" with "0xff reads back as 0x3d".
std::optional<Place> byte_place(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            return Place{fmt::format("[{}]", i),
                         fmt::format("{:#04x} reads back as {:#04x}", want[i], got[i])};
    }
    // A length difference is reported only when the common prefix agrees, and then at the list
    // itself with an empty path.
    if (got.size() == want.size()) return std::nullopt;
    return Place{"", fmt::format("{} bytes read back as {}", want.size(), got.size())};
}

std::optional<Place> under(const std::string& member, std::optional<Place> at) {
    if (!at) return std::nullopt;
    // Example: "[2]" over a Place ".data[3]" gives "[2].data[3]".
    return Place{member + at->path, at->instead};
}

// The first item of two lists where `place` (got, want) finds a difference,
// or, when one list runs out, how many `noun` each holds.
template <class T, class PlaceOf>
std::optional<Place> list_place(const std::vector<T>& got, const std::vector<T>& want, const char* noun,
                                PlaceOf&& place) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        // The element's index is prefixed onto whatever path `place` found inside it.
        if (auto at = under(fmt::format("[{}]", i), place(got[i], want[i]))) return at;
    }
    if (got.size() == want.size()) return std::nullopt;
    return Place{"", fmt::format("{} {} read back as {}", want.size(), noun, got.size())};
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
    return list_place(got, want, "records", record_place);
}

std::optional<Place> slot_place(const std::optional<CheckcodeRecord>& got,
                                const std::optional<CheckcodeRecord>& want) {
    // When both slots hold records, the comparison descends into them. When both are empty they
    // match. Otherwise the slot itself differs.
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
    if (auto at =
            under(".existing_chain_reads", list_place(got.existing_chain_reads, want.existing_chain_reads,
                                                      "records", fixed_record_place)))
        return at;
    return under(".appended_records.records",
                 record_list_place(got.appended_records.records, want.appended_records.records));
}

// An empty `instead` leaves the detail ending at "from the written save".
SuppressionError refusal(std::string path, const std::string& what, const std::string& instead) {
    std::string detail = what + " would read back otherwise from the written save";
    if (!instead.empty()) detail += ": " + instead;
    return SuppressionError::unencodable(std::move(path), std::move(detail));
}

// The refusal at `field` and the place below it, when there is one.
std::optional<SuppressionError> refusal_at(const std::string& field, const std::optional<Place>& at) {
    if (!at) return std::nullopt;
    // "it" stands for the field named in the path.
    return refusal(field + at->path, "it", at->instead);
}

} // namespace

std::optional<SuppressionError> read_back_difference(const RecordStream& got, const RecordStream& want) {
    // Nested lists: the outer list runs over champions ("inventories") and the inner over slots
    // ("entries"). Paths come out as e.g. "champion_inventory[1][4].rec_type".
    const auto inventory = [](const auto& got_slots, const auto& want_slots) {
        return list_place(got_slots, want_slots, "entries", slot_place);
    };
    if (auto e = refusal_at("champion_inventory", list_place(got.champion_inventory, want.champion_inventory,
                                                             "inventories", inventory)))
        return e;
    if (auto e = refusal_at("cursor_item", slot_place(got.cursor_item, want.cursor_item))) return e;
    const auto link = [](const TimerActuatorLink& g, const TimerActuatorLink& w) -> std::optional<Place> {
        if (auto at = value_place("timer_index", g.timer_index, w.timer_index)) return at;
        return under(".chain.records", record_list_place(g.chain.records, w.chain.records));
    };
    if (auto e = refusal_at("timer_actuator_links",
                            list_place(got.timer_actuator_links, want.timer_actuator_links, "entries", link)))
        return e;
    // A tile is named by its position.
    const auto& tiles = want.tile_chains;
    // The tile is described by the coordinates and map of the `want` entry at that place.
    for (std::size_t g = 0; g < std::min(got.tile_chains.size(), tiles.size()); ++g) {
        if (auto at = tile_place(got.tile_chains[g], tiles[g])) {
            const TileChain& t = tiles[g];
            return refusal(fmt::format("tile_chains[{}]{}", g, at->path),
                           fmt::format("tile ({}, {}) of map {}", t.tile_x, t.tile_y, t.map_index),
                           at->instead);
        }
    }
    // A differing tile count is reported only after every common tile has matched.
    if (got.tile_chains.size() != tiles.size()) {
        return refusal("tile_chains", "it",
                       fmt::format("{} entries read back as {}", tiles.size(), got.tile_chains.size()));
    }
    const auto postfix = [](const CloudPostfixEntry& g, const CloudPostfixEntry& w) -> std::optional<Place> {
        if (auto at = value_place("rec_type", g.rec_type, w.rec_type)) return at;
        if (auto at = value_place("rec_index", g.rec_index, w.rec_index)) return at;
        return value_place("value_10bit", g.value_10bit, w.value_10bit);
    };
    // The postfix is checked last, as it is coded after the tile chains.
    return refusal_at("cloud_postfix", list_place(got.cloud_postfix, want.cloud_postfix, "entries", postfix));
}

} // namespace vek_saves
