// Reading and setting the items the champions carry and the item on the
// mouse cursor of a decoded save (the operations are methods of
// SaveFileFull). Both live in the record stream only: 30 optional records
// per champion and one for the cursor; the re-encode writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "saves/checkcode.h"
#include "saves/edit_error.h"
#include "support/result.h"

namespace vek_saves {

// The 13 body slots, in the order of their designators; each names an
// inventory index (see inventory_index).
enum class FixedSlot : std::uint8_t {
    ReadyHand,
    ActionHand,
    Head,
    Torso,
    Legs,
    Feet,
    Neck,
    Pouch1,
    Pouch2,
    Quiver1,
    Quiver2,
    Quiver3,
    Quiver4,
};
// Backpack place k (0 to 16): inventory index 13 + k.
struct PackSlot {
    std::uint8_t k = 0;
};
// Inventory index n itself (0 to 29).
struct SlotNumber {
    std::uint8_t n = 0;
};
using InventorySlot = std::variant<FixedSlot, PackSlot, SlotNumber>;

// RecordStreamNotDecoded refuses an edit the re-encode would not write: the
// record stream was not decoded whole, or has no tile chains.
using InventoryError = EditError<struct InventoryErrorTag, EditFault::HeroIndex, EditFault::SlotIndex,
                                 EditFault::NotHoldable, EditFault::RecordStreamNotDecoded>;
// Of the first four variants only NotHoldable is returned.
using PartyEditError =
    EditError<struct PartyEditErrorTag, EditFault::MapIndex, EditFault::Coordinate, EditFault::HeroIndex,
              EditFault::NotHoldable, EditFault::RecordStreamNotDecoded>;

// The inventory index (0 to 29) a designator selects; a pack slot above 16
// or a number above 29 is SlotIndex (13 + k, 255 when that is more).
vek::Result<std::size_t, InventoryError> inventory_index(const InventorySlot& slot);

// An item (types 5 to 10) to carry or hold on the cursor, without an index offset.
vek::Result<CheckcodeRecord, PartyEditError> make_held_item_record(const DungeonObject& object,
                                                                   bool big_endian);

} // namespace vek_saves
