// The errors of the editing operations on a decoded save. Each operation has
// an enumeration of its own, a subset of one shared vocabulary of variants
// (EditFault), and a variant shows the same text in every enumeration that
// has it. An operation built on another maps the other's error by name. The
// errors have no cause and quote no input: their values are numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "support/error.h"
#include "support/internal_failure.h"

namespace vek_saves {

enum class EditFault : std::uint8_t {
    NoTile,
    TileCannotHoldObjects,
    CategoryFull,
    CreatureCategoryFull,
    BadQuadrant,
    NotLooseItem,
    RecordStreamUnavailable,
    Linkage,
    SlotOutOfRange,
    RecordNotLooseItem,
    RecordUndecodable,
    NotACreature,
    CreatureUndecodable,
    NotAChest,
    ChestHoldsNoContents,
    ContentType,
    ChestSubSlotOutOfRange,
    SubRecordUndecodable,
    PossessionType,
    PossessionSubSlotOutOfRange,
    PossessionUndecodable,
    NotADoor,
    NoFloorBits,
    UndefinedDoorState,
    HeroIndex,
    SlotIndex,
    NotHoldable,
    MapIndex,
    Coordinate,
    CategoryWithoutRecords,
    JoinsFixedRecords,
    RecordStreamNotDecoded,
};

// One variant with the values its message shows.
class EditProblem {
public:
    static EditProblem no_tile(std::size_t map, std::uint16_t x, std::uint16_t y);
    static EditProblem tile_cannot_hold_objects();
    static EditProblem category_full(std::uint8_t category);
    static EditProblem creature_category_full();
    static EditProblem bad_quadrant(std::uint8_t quadrant);
    static EditProblem not_loose_item();
    static EditProblem record_stream_unavailable();
    static EditProblem linkage(std::string violation);
    static EditProblem slot_out_of_range(std::size_t slot, std::size_t count);
    static EditProblem record_not_loose_item(std::size_t slot, std::uint8_t rec_type);
    static EditProblem record_undecodable();
    static EditProblem not_a_creature(std::size_t slot, std::uint8_t rec_type);
    static EditProblem creature_undecodable();
    static EditProblem not_a_chest(std::size_t slot, std::uint8_t rec_type);
    static EditProblem chest_holds_no_contents(std::size_t slot, std::optional<std::uint8_t> chest_class);
    static EditProblem content_type(std::uint8_t rec_type);
    static EditProblem chest_sub_slot_out_of_range(std::size_t sub_slot, std::size_t count);
    static EditProblem sub_record_undecodable();
    static EditProblem possession_type(std::uint8_t rec_type);
    static EditProblem possession_sub_slot_out_of_range(std::size_t sub_slot, std::size_t count);
    static EditProblem possession_undecodable();
    static EditProblem not_a_door(std::uint8_t tile_type);
    static EditProblem no_floor_bits();
    static EditProblem undefined_door_state(std::uint8_t value);
    static EditProblem hero_index(std::size_t hero, std::size_t party_size);
    static EditProblem slot_index(std::uint8_t index);
    static EditProblem not_holdable(std::uint8_t rec_type);
    static EditProblem map_index(std::size_t map, std::size_t map_count);
    static EditProblem coordinate(std::uint16_t x, std::uint16_t y, std::uint16_t width,
                                  std::uint16_t height);
    // A category whose objects have no record (11 to 13, or above 15).
    static EditProblem category_without_records(std::uint8_t category);
    // A door, teleporter, text or actuator that an edit would make one of the
    // leading fixed records of a tile's chain (appended behind only such
    // records, or brought forward by unlinking the object before it): the
    // record stream codes those only in part, from the stored records.
    static EditProblem joins_fixed_records(std::uint8_t category);
    // The record stream was not decoded whole, so it is not written back.
    static EditProblem record_stream_not_decoded();

    EditFault fault() const { return fault_; }
    // NoTile, MapIndex: the map.
    std::size_t map() const { return map_; }
    // The slot, sub slot or hero.
    std::size_t index() const { return index_; }
    // Appended records, items, possessions, party size or map count.
    std::size_t count() const { return count_; }
    std::uint16_t x() const { return x_; }
    std::uint16_t y() const { return y_; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    // The category, quadrant, record type, tile type, door state or slot index.
    std::uint8_t value() const { return value_; }
    std::optional<std::uint8_t> chest_class() const { return chest_class_; }
    // Linkage: validate_linkage's message.
    const std::string& violation() const { return violation_; }

    std::string message() const;

    bool operator==(const EditProblem&) const = default;

private:
    explicit EditProblem(EditFault fault) : fault_(fault) {}
    // A variant that shows one number of its own (value()).
    static EditProblem valued(EditFault fault, std::uint8_t value);
    // A variant that shows a place (index()) and a count or a record type.
    static EditProblem counted(EditFault fault, std::size_t index, std::size_t count);
    static EditProblem typed_at(EditFault fault, std::size_t index, std::uint8_t rec_type);

    EditFault fault_;
    std::size_t map_ = 0;
    std::size_t index_ = 0;
    std::size_t count_ = 0;
    std::uint16_t x_ = 0;
    std::uint16_t y_ = 0;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint8_t value_ = 0;
    std::optional<std::uint8_t> chest_class_;
    std::string violation_;
};

// An enumeration of the variants `Variants` (in its declaration order). The
// tag keeps two enumerations of the same variants apart.
template <class Tag, EditFault... Variants> class EditError final : public vek::Error {
public:
    static constexpr bool has(EditFault fault) { return ((fault == Variants) || ...); }

    // A problem of another variant is a broken invariant of the operation.
    EditError(EditProblem problem) : problem_(std::move(problem)) {
        vek::ensure(has(problem_.fault()), "an edit error of a variant its enumeration has");
    }

    EditFault kind() const { return problem_.fault(); }
    const EditProblem& problem() const { return problem_; }
    std::string message() const override { return problem_.message(); }

    bool operator==(const EditError&) const = default;

private:
    EditProblem problem_;
};

} // namespace vek_saves
