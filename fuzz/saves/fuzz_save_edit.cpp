// Edits the decoded record stream and object index of a save and writes it
// back. Byte 0 says how many edits follow (byte 0 % 17), four bytes each: the
// operation, the tile (an index into the tile chains; with its high bit set
// also the byte every byte of a placed object is), a slot and a value; the
// save follows them, its map information taken from its own map table.
//
// No edit may crash, whatever it is asked. When the save decoded whole and
// its edited form is written, decoding what was written gives back the
// edited record stream; when its linkage was valid and no edit reported a
// violation, it is still valid.
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/save_detect.h"
#include "save_map_info.h"
#include "saves/linkage.h"
#include "saves/reencode.h"

namespace {

using namespace vek_saves;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// An object of one of the 13 types, every field 0.
DungeonObject zero_object_of(std::uint8_t value) {
    namespace d = vek_dungeon;
    switch (value % 13) {
    case 0:
        return d::Door{};
    case 1:
        return d::Teleporter{};
    case 2:
        return d::Text{};
    case 3:
        return d::Actuator{};
    case 4:
        return d::Creature{};
    case 5:
        return d::Weapon{};
    case 6:
        return d::Clothes{};
    case 7:
        return d::Scroll{};
    case 8:
        return d::Potion{};
    case 9:
        return d::Chest{};
    case 10:
        return d::Misc{};
    case 11:
        return d::Missile{};
    default:
        return d::Cloud{};
    }
}

// An object of one of the 13 types chosen by `value`; with the high bit of
// `fill` set, every byte of it is `fill` (links and bits the record stream
// does not code among them), else every field is 0.
DungeonObject object_of(std::uint8_t value, std::uint8_t fill) {
    DungeonObject zero = zero_object_of(value);
    if (fill < 0x80) return zero;
    const std::uint8_t type = rec_type_of(zero);
    const std::vector<std::uint8_t> bytes(record_size(type), fill);
    return object_from_bytes(type, bytes, false).value_or(zero);
}

// A record of the category as a tile chain codes it, its body zero.
CheckcodeRecord record_of(std::uint8_t category, std::uint8_t quadrant) {
    CheckcodeRecord r;
    r.rec_type = category;
    if (category < 16) r.data.assign(record_size(category), 0);
    if (category == 4) {
        r.ai_spec_flags = 0;
    } else {
        r.index_offset = static_cast<std::uint8_t>(quadrant & 3);
    }
    if (category == 9) r.chest_class = 0;
    return r;
}

struct Op {
    std::uint8_t kind;
    std::uint8_t tile;
    std::uint8_t slot;
    std::uint8_t value;
};

// Runs one edit; true when it reported a linkage violation.
template <class R> bool outcome(const R& result) {
    if (result) return false;
    (void)result.error().message();
    return result.error().kind() == EditFault::Linkage;
}

bool apply(SaveFileFull& full, const vek_dungeon::DungeonMapInfo& info, Op op) {
    const auto& chains = full.record_stream.tile_chains;
    std::size_t map = op.tile % 3;
    std::uint16_t x = op.tile;
    std::uint16_t y = op.slot;
    if (!chains.empty()) {
        const TileChain& t = chains[op.tile % chains.size()];
        map = t.map_index;
        x = t.tile_x;
        y = t.tile_y;
    }
    const std::size_t slot = op.slot % 8;
    const std::size_t sub = op.value % 8;
    // 4 is a quadrant too many.
    const auto q = static_cast<std::uint8_t>(op.value % 5);
    const DungeonObject object = object_of(op.value, op.tile);
    switch (op.kind % 17) {
    case 0:
        return outcome(full.add_object(info, map, x, y, q, object));
    case 1:
        return outcome(full.remove_object(info, map, x, y, slot));
    case 2:
        return outcome(full.spawn_creature(info, map, x, y, q, op.value, vek_dungeon::Creature{}));
    case 3:
        return outcome(full.despawn_creature(info, map, x, y, slot));
    case 4:
        return outcome(
            full.append_dynamic_record(info, map, x, y, q, op.slot % 17, record_of(op.slot % 17, q)));
    case 5:
        return outcome(full.unlink_dynamic_record(info, map, x, y, slot));
    case 6:
        return outcome(full.tile_objects(info, map, x, y));
    case 7:
        return outcome(full.add_to_chest(info, map, x, y, slot, object));
    case 8:
        return outcome(full.remove_from_chest(info, map, x, y, slot, sub));
    case 9:
        return outcome(full.chest_contents(info, map, x, y, slot));
    case 10:
        return outcome(full.add_to_creature(info, nullptr, map, x, y, slot, q, object));
    case 11:
        return outcome(full.remove_from_creature(info, map, x, y, slot, sub));
    case 12:
        return outcome(full.creature_possessions(info, map, x, y, slot));
    case 13:
        (void)outcome(full.door_state(info, map, x, y));
        return outcome(full.set_door_state(info, map, x, y, static_cast<DoorState>(op.value % 6)));
    case 14: {
        const InventorySlot where = op.slot < 128
                                        ? InventorySlot(SlotNumber{static_cast<std::uint8_t>(op.slot % 32)})
                                        : InventorySlot(PackSlot{static_cast<std::uint8_t>(op.slot % 20)});
        (void)outcome(full.inventory_item(op.tile % 5, where));
        return outcome(full.set_inventory_item(op.tile % 5, where,
                                               op.value % 2 == 0 ? std::optional(object) : std::nullopt));
    }
    case 15:
        return outcome(full.set_cursor_item(op.value % 2 == 0 ? std::optional(object) : std::nullopt));
    default:
        return outcome(full.inventory_item(op.tile % 5, FixedSlot{static_cast<std::uint8_t>(op.slot % 13)}));
    }
}

void check_read_back(const SaveFileFull& edited, const vek_dungeon::DungeonMapInfo& info,
                     const std::vector<std::uint8_t>& file) {
    auto save = SaveFile::parse(file, edited.save.big_endian);
    check(save.has_value());
    auto again = save->decode_full(info, nullptr);
    check(again.has_value() && again->record_stream_state == RecordStreamState::Whole);
    const RecordStream& got = again->record_stream;
    const RecordStream& want = edited.record_stream;
    check(got.tile_chains == want.tile_chains && got.champion_inventory == want.champion_inventory &&
          got.cursor_item == want.cursor_item && got.timer_actuator_links == want.timer_actuator_links &&
          got.cloud_postfix == want.cloud_postfix);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    if (input.empty()) return 0;
    const std::size_t n = input[0] % 17;
    input = input.subspan(1);
    if (input.size() < 4 * n) return 0;
    std::vector<Op> ops;
    for (std::size_t i = 0; i < n; ++i)
        ops.push_back({input[4 * i], input[4 * i + 1], input[4 * i + 2], input[4 * i + 3]});
    input = input.subspan(4 * n);

    auto detected = vek_convert::detect_save(input);
    if (!detected) return 0;
    const auto info = fuzz_saves::map_info_of(detected->save);
    auto full = detected->save.decode_full(info, nullptr);
    if (!full) return 0;
    const bool whole = full->record_stream_state == RecordStreamState::Whole;
    const bool was_valid = validate_linkage(full->save, info).has_value();
    bool violated = false;
    for (const Op& op : ops)
        violated = apply(*full, info, op) || violated;

    if (was_valid && !violated) check(validate_linkage(full->save, info).has_value());
    auto written = full->to_bytes_from_fields(info, nullptr);
    if (written && whole) check_read_back(*full, info, *written);
    return 0;
}
