#include "saves/records/stream_edit.h"

#include "saves/checkcode/coder.h"
#include "support/internal_failure.h"

namespace vek_saves {

namespace {

constexpr std::uint8_t creature_type = 4;
constexpr std::uint8_t chest_type = 9;
constexpr std::uint8_t missile_type = 14;

// The types of the postfix entries coding the stream queues, in coding
// order, and where one record's own entries stand among them. The record is
// found by its address; `counted` false leaves its own entries out (a record
// just placed, whose entries the postfix does not hold yet).
class PostfixQueue {
public:
    PostfixQueue(const CheckcodeRecord* target, bool counted) : target_(target), counted_(counted) {}

    void stream(const RecordStream& s) {
        for (const auto& slots : s.champion_inventory) {
            for (const auto& slot : slots) {
                if (slot) record(*slot, false, 1);
            }
        }
        if (s.cursor_item) record(*s.cursor_item, false, 1);
        for (const auto& link : s.timer_actuator_links)
            records(link.chain.records, false, 1);
        for (const auto& tile : s.tile_chains) {
            if (tile.should_read_chain) records(tile.appended_records.records, false, 1);
        }
    }

    // What the record queues in the given context, alone.
    void record(const CheckcodeRecord& r, bool in_possessions, std::size_t depth) {
        // Deeper chains are never written; such a stream does not line up.
        if (depth > chain_depth_limit) {
            too_deep_ = true;
            return;
        }
        const bool is_target = &r == target_;
        const std::size_t start = types_.size();
        if (is_target) {
            first_ = start;
            in_possessions_ = in_possessions;
            if (!counted_) return;
        }
        switch (r.rec_type) {
        case creature_type:
            records(r.sub_records, true, depth + 1);
            break;
        case chest_type:
            if (!r.chest_class) break;
            if ((*r.chest_class & 1u) != 0) {
                if (r.chest_extra_flag.value_or(false)) types_.push_back(chest_type);
            } else {
                records(r.sub_records, in_possessions, depth + 1);
            }
            break;
        case missile_type:
            if (in_possessions) {
                types_.push_back(missile_type);
            } else {
                records(r.sub_records, false, depth + 1);
            }
            break;
        default:
            break;
        }
        if (is_target) own_ = types_.size() - start;
    }

    // Whether the postfix holds exactly the queued entries.
    bool lines_up_with(const std::vector<CloudPostfixEntry>& postfix) const {
        if (too_deep_ || postfix.size() != types_.size()) return false;
        for (std::size_t i = 0; i < types_.size(); ++i) {
            if (postfix[i].rec_type != types_[i]) return false;
        }
        return true;
    }

    const std::vector<std::uint8_t>& types() const { return types_; }
    std::optional<std::size_t> first() const { return first_; }
    std::size_t own() const { return own_; }
    bool in_possessions() const { return in_possessions_; }

private:
    void records(const std::vector<CheckcodeRecord>& list, bool in_possessions, std::size_t depth) {
        for (const auto& r : list)
            record(r, in_possessions, depth);
    }

    const CheckcodeRecord* target_;
    bool counted_;
    std::vector<std::uint8_t> types_;
    std::optional<std::size_t> first_;
    std::size_t own_ = 0;
    bool in_possessions_ = false;
    bool too_deep_ = false;
};

// Where one record's entries stand in the postfix: from `first`, `count` of
// them, the record coded among possessions or not.
struct PostfixRun {
    std::size_t first = 0;
    std::size_t count = 0;
    bool in_possessions = false;
};

std::optional<PostfixRun> postfix_run(const RecordStream& stream, const CheckcodeRecord& record,
                                      bool counted) {
    PostfixQueue queue(&record, counted);
    queue.stream(stream);
    if (!queue.first() || !queue.lines_up_with(stream.cloud_postfix)) return std::nullopt;
    return PostfixRun{*queue.first(), counted ? queue.own() : 0, queue.in_possessions()};
}

// Puts the entries `now` queues (none for no record) in place of the run's.
void replace_run(RecordStream& stream, const PostfixRun& run, const CheckcodeRecord* now) {
    auto& postfix = stream.cloud_postfix;
    vek::ensure(run.first <= postfix.size() && run.count <= postfix.size() - run.first,
                "a postfix run inside the postfix");
    const auto at = postfix.begin() + static_cast<std::ptrdiff_t>(run.first);
    postfix.erase(at, at + static_cast<std::ptrdiff_t>(run.count));
    if (now == nullptr) return;
    PostfixQueue queue(nullptr, true);
    queue.record(*now, run.in_possessions, 1);
    std::vector<CloudPostfixEntry> added;
    for (const std::uint8_t type : queue.types())
        added.push_back({type, 0, 0});
    postfix.insert(postfix.begin() + static_cast<std::ptrdiff_t>(run.first), added.begin(), added.end());
}

} // namespace

CheckcodeRecord take_record(RecordStream& stream, std::vector<CheckcodeRecord>& list, std::size_t index) {
    vek::ensure(index < list.size(), "a record taken from inside its chain");
    const auto run = postfix_run(stream, list[index], true);
    CheckcodeRecord taken = std::move(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (run) replace_run(stream, *run, nullptr);
    return taken;
}

std::size_t put_record(RecordStream& stream, std::vector<CheckcodeRecord>& list, CheckcodeRecord record) {
    list.push_back(std::move(record));
    if (const auto run = postfix_run(stream, list.back(), false)) replace_run(stream, *run, &list.back());
    return list.size() - 1;
}

void replace_record(RecordStream& stream, std::optional<CheckcodeRecord>& slot,
                    std::optional<CheckcodeRecord> now) {
    const bool had = slot.has_value();
    std::optional<PostfixRun> run;
    if (had) run = postfix_run(stream, *slot, true);
    slot = std::move(now);
    if (!had && slot) run = postfix_run(stream, *slot, false);
    if (run) replace_run(stream, *run, slot ? &*slot : nullptr);
}

} // namespace vek_saves
