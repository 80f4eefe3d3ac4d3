#include "saves/json/nesting.h"

#include <fmt/format.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/json/reader.h"

namespace vek_saves::json {

namespace {

// Levels of records in a list: 1 for a list of records without nested ones.
// Walked with a stack of its own, since records built in memory may nest
// deeper than a call stack should go.
std::size_t record_levels(std::span<const CheckcodeRecord> records) {
    std::size_t deepest = 0;
    std::vector<std::pair<const CheckcodeRecord*, std::size_t>> open;
    for (const auto& record : records)
        open.emplace_back(&record, 1);
    while (!open.empty()) {
        const auto [record, level] = open.back();
        open.pop_back();
        deepest = std::max(deepest, level);
        for (const auto& sub : record->sub_records)
            open.emplace_back(&sub, level + 1);
    }
    return deepest;
}

struct Deepest {
    std::string field;
    std::size_t levels = 0;
    std::size_t brackets = 0;
};

// A record list whose own bracket is the `list_depth`-th open one: a record at
// level L opens its object at list_depth + 2L - 1 and its arrays one further.
void consider(Deepest& deepest, std::string field, std::size_t list_depth,
              std::span<const CheckcodeRecord> records) {
    const std::size_t levels = record_levels(records);
    if (levels == 0) return;
    const std::size_t brackets = list_depth + 2 * levels;
    if (brackets > deepest.brackets) deepest = {std::move(field), levels, brackets};
}

} // namespace

Result<void> check_nesting(const RecordStream& stream) {
    // Brackets open around the lists: the document's object and "record_stream"'s.
    constexpr std::size_t stream_depth = 2;
    Deepest deepest;
    for (std::size_t i = 0; i < stream.tile_chains.size(); ++i) {
        // "tile_chains" [, the entry {, "appended_records" {, "records" [.
        consider(deepest, fmt::format("record_stream.tile_chains[{}].appended_records", i), stream_depth + 4,
                 stream.tile_chains[i].appended_records.records);
    }
    for (std::size_t c = 0; c < stream.champion_inventory.size(); ++c) {
        for (std::size_t s = 0; s < stream.champion_inventory[c].size(); ++s) {
            const auto& slot = stream.champion_inventory[c][s];
            // "champion_inventory" [, the champion's [.
            if (slot)
                consider(deepest, fmt::format("record_stream.champion_inventory[{}][{}]", c, s),
                         stream_depth + 2, std::span(&*slot, 1));
        }
    }
    if (stream.cursor_item)
        consider(deepest, "record_stream.cursor_item", stream_depth, std::span(&*stream.cursor_item, 1));
    for (std::size_t i = 0; i < stream.timer_actuator_links.size(); ++i) {
        // "timer_actuator_links" [, the link {, "chain" {, "records" [.
        consider(deepest, fmt::format("record_stream.timer_actuator_links[{}].chain", i), stream_depth + 4,
                 stream.timer_actuator_links[i].chain.records);
    }
    constexpr std::size_t limit = vek::json::Reader::max_depth;
    if (deepest.brackets <= limit) return {};
    return vek::unexpected(
        JsonError::too_deep(std::move(deepest.field), deepest.levels, deepest.brackets, limit));
}

} // namespace vek_saves::json
