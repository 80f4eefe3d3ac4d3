/*
 * Maps a champion's inventory slot, given as a fixed slot, a pack slot or a plain number, to its
 * index in the record stream's inventory list, and reads or replaces the item held there or under
 * the cursor. Items are stored as loose-item records with no quadrant. Writes are refused unless
 * the re-encode writes the record stream back, since edits would be lost otherwise.
 */
#include "saves/party_edit.h"

#include <algorithm>
#include <array>

#include "saves/records/stream_edit.h"
#include "saves/reencode.h"

namespace vek_saves {

namespace {

// The inventory index of each fixed slot, in FixedSlot order.
constexpr std::array<std::uint8_t, 13> fixed_slot_index = {0, 1, 2, 3, 4, 5, 10, 11, 6, 12, 7, 8, 9};
// Pack slots follow the 13 fixed slots.
constexpr std::size_t first_pack_index = 13;
// Pack slots 0 to 16 map to indices 13 to 29.
constexpr std::uint8_t last_pack_slot = 16;
constexpr std::uint8_t last_index = 29;

// The hero's slot list and the slot's index in it; an index beyond a list
// shorter than 30 is SlotIndex like one beyond 29.
template <class Full>
auto slot_of(Full& full, std::size_t hero, const InventorySlot& slot)
    -> vek::Result<decltype(&full.record_stream.champion_inventory.front().front()), InventoryError> {
    auto& inventory = full.record_stream.champion_inventory;
    if (hero >= inventory.size()) return vek::unexpected(EditProblem::hero_index(hero, inventory.size()));
    auto index = inventory_index(slot);
    if (!index) return vek::unexpected(std::move(index).error());
    auto& slots = inventory[hero];
    if (*index >= slots.size())
        return vek::unexpected(EditProblem::slot_index(static_cast<std::uint8_t>(*index)));
    return &slots[*index];
}

// Whether the re-encode writes the record stream of the save, and with it
// the inventories and the cursor item: it was decoded whole, and has the
// tile chains the re-encode needs.
bool writes_record_stream(const SaveFileFull& full) {
    return full.record_stream_state == RecordStreamState::Whole && !full.record_stream.tile_chains.empty();
}

} // namespace

vek::Result<std::size_t, InventoryError> inventory_index(const InventorySlot& slot) {
    if (const auto* fixed = std::get_if<FixedSlot>(&slot)) {
        // at() throws for a FixedSlot value beyond the table's 13 entries; fixed slot 6 maps to
        // index 10.
        return std::size_t{fixed_slot_index.at(static_cast<std::size_t>(*fixed))};
    }
    if (const auto* pack = std::get_if<PackSlot>(&slot)) {
        // Pack slot 16 gives 29; slot 17 gives an error naming 30, and very large k is reported as
        // 255 so it fits in a byte.
        const std::size_t index = first_pack_index + pack->k;
        if (pack->k > last_pack_slot)
            return vek::unexpected(
                EditProblem::slot_index(static_cast<std::uint8_t>(std::min<std::size_t>(index, 255))));
        return index;
    }
    const std::uint8_t n = std::get<SlotNumber>(slot).n;
    if (n > last_index) return vek::unexpected(EditProblem::slot_index(n));
    return std::size_t{n};
}

vek::Result<CheckcodeRecord, PartyEditError> make_held_item_record(const DungeonObject& object,
                                                                   bool big_endian) {
    // The record is built with quadrant 0 and its index_offset is then cleared, since a held item
    // has none; any refusal is reported as not holdable.
    auto record = make_loose_item_record(object, 0, big_endian);
    if (!record) return vek::unexpected(EditProblem::not_holdable(rec_type_of(object)));
    record->index_offset.reset();
    return std::move(*record);
}

vek::Result<const CheckcodeRecord*, InventoryError>
SaveFileFull::inventory_item(std::size_t hero, const InventorySlot& slot) const {
    auto at = slot_of(*this, hero, slot);
    if (!at) return vek::unexpected(std::move(at).error());
    const std::optional<CheckcodeRecord>& held = **at;
    // An empty slot yields a null pointer, not an error.
    return held ? &*held : nullptr;
}

vek::Result<void, InventoryError> SaveFileFull::set_inventory_item(std::size_t hero,
                                                                   const InventorySlot& slot,
                                                                   const std::optional<DungeonObject>& item) {
    auto at = slot_of(*this, hero, slot);
    if (!at) return vek::unexpected(std::move(at).error());
    // Slot errors are reported before the record stream's state is checked.
    if (!writes_record_stream(*this)) return vek::unexpected(EditProblem::record_stream_not_decoded());
    std::optional<CheckcodeRecord> record;
    if (item) {
        auto held = make_held_item_record(*item, save.big_endian);
        if (!held) return vek::unexpected(held.error().problem());
        record = std::move(*held);
    }
    // An absent item empties the slot.
    replace_record(record_stream, **at, std::move(record));
    return {};
}

vek::Result<void, PartyEditError> SaveFileFull::set_cursor_item(const std::optional<DungeonObject>& item) {
    if (!writes_record_stream(*this)) return vek::unexpected(EditProblem::record_stream_not_decoded());
    std::optional<CheckcodeRecord> record;
    if (item) {
        auto held = make_held_item_record(*item, save.big_endian);
        // The builder's error is already a PartyEditError and passes through unchanged.
        if (!held) return vek::unexpected(std::move(held).error());
        record = std::move(*held);
    }
    replace_record(record_stream, record_stream.cursor_item, std::move(record));
    return {};
}

} // namespace vek_saves
