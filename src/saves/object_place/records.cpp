// The record builders of the editing operations.
#include <algorithm>

#include "saves/object_place.h"
#include "saves/object_place/lookup.h"
#include "saves/sksave.h"

namespace vek_saves {

namespace edit {

namespace {

constexpr std::uint8_t missile_type = 14;

// The stream never codes a record's links: the next object of its list (the
// object lists hold it) nor, for a creature, chest or missile, the first
// object it holds (its nested chain stands for it). A built record holds 0
// there, as a decoded one does, so that an object taken from a dungeon file
// is written and reads back as it stands in the record stream.
void clear_link_words(CheckcodeRecord& record) {
    const std::uint8_t t = record.rec_type;
    const std::size_t words = t == creature_type || t == chest_type || t == missile_type ? 2 : 1;
    std::fill_n(record.data.begin(), std::min(2 * words, record.data.size()), 0);
}

} // namespace

std::optional<CheckcodeRecord> record_for(const DungeonObject& object, bool big_endian) {
    CheckcodeRecord record;
    record.rec_type = rec_type_of(object);
    record.data.assign(record_size(record.rec_type), 0);
    if (!record.set_object(big_endian, object)) return std::nullopt;
    clear_link_words(record);
    return record;
}

std::vector<std::pair<std::size_t, DungeonObject>> decoded(const std::vector<CheckcodeRecord>& records,
                                                           bool big_endian) {
    std::vector<std::pair<std::size_t, DungeonObject>> out;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (auto object = records[k].decode_object(big_endian)) out.emplace_back(k, std::move(*object));
    }
    return out;
}

namespace {

// A loose item's record, a chest's with class 0 (one whose contents are coded).
std::optional<CheckcodeRecord> item_record(const DungeonObject& object, bool big_endian) {
    auto record = record_for(object, big_endian);
    if (record && record->rec_type == chest_type) record->chest_class = 0;
    return record;
}

} // namespace

} // namespace edit

CheckcodeRecord make_creature_record(std::uint8_t species, const vek_dungeon::Creature& creature_template,
                                     bool big_endian) {
    vek_dungeon::Creature creature;
    creature.hp = creature_template.hp;
    creature.anim_seq = creature_template.anim_seq;
    creature.anim_frame = creature_template.anim_frame;
    creature.trigger_loc = creature_template.trigger_loc;
    creature.dir_flags = creature_template.dir_flags;
    auto record = edit::record_for(creature, big_endian);
    if (!record) vek::fail_internal("Creature serializes to 16 bytes into a 16-byte record");
    record->ai_spec_flags = static_cast<std::uint8_t>(species & 0x7F);
    return std::move(*record);
}

vek::Result<CheckcodeRecord, ObjectAddError> make_loose_item_record(const DungeonObject& object,
                                                                    std::uint8_t quadrant, bool big_endian) {
    if (!edit::is_loose_item(rec_type_of(object))) return vek::unexpected(EditProblem::not_loose_item());
    auto record = edit::item_record(object, big_endian);
    if (!record) return vek::unexpected(EditProblem::not_loose_item());
    record->index_offset = static_cast<std::uint8_t>(quadrant & 3);
    return std::move(*record);
}

vek::Result<CheckcodeRecord, CreatureAddError>
make_possession_record(const DungeonObject& object, bool big_endian,
                       std::optional<std::uint8_t> index_offset) {
    const std::uint8_t type = rec_type_of(object);
    auto record = edit::is_loose_item(type) ? edit::item_record(object, big_endian) : std::nullopt;
    if (!record) return vek::unexpected(EditProblem::possession_type(type));
    record->index_offset = index_offset;
    return std::move(*record);
}

vek::Result<CheckcodeRecord, ChestAddError> make_contained_item_record(const DungeonObject& object,
                                                                       bool big_endian) {
    const std::uint8_t type = rec_type_of(object);
    // Chests hold loose items but no chest.
    auto record = edit::is_loose_item(type) && type != edit::chest_type ? edit::record_for(object, big_endian)
                                                                        : std::nullopt;
    if (!record) return vek::unexpected(EditProblem::content_type(type));
    return std::move(*record);
}

} // namespace vek_saves
