/*
 * Converts between dungeon record types, the DungeonObject variant and the raw bytes of a record.
 * The variant index and the record type share one numbering: indexes 0 to 10 are types 0 to 10,
 * index 11 is type 14 and index 12 is type 15. rec_type_of and read_object both follow it, so
 * reading the bytes of an object of type t gives back an object of type t. Parsing and serialising
 * go through the dungeon record reader and writer in the save's byte order.
 */
#include "saves/checkcode/dungeon_object.h"

#include "dungeon/record_io.h"

namespace vek_saves {

namespace {

constexpr std::uint8_t missile_type = 14;
constexpr std::uint8_t cloud_type = 15;
// The variant index of the missile; the variants before it are types 0 to 10.
constexpr std::size_t missile_index = 11;

// Parses a T from the start of the bytes and wraps it in the variant; the reader's error is passed
// through unchanged.
template <class T>
vek_binio::ReadResult<DungeonObject> read_as(std::span<const std::uint8_t> bytes, bool big_endian) {
    auto record = vek_dungeon::parse_record<T>(bytes, vek_dungeon::byte_order_from_big_endian(big_endian));
    if (!record) return vek::unexpected(std::move(record).error());
    return DungeonObject(std::move(*record));
}

} // namespace

std::uint8_t rec_type_of(const DungeonObject& object) {
    const std::size_t index = object.index();
    // For example, Chest at index 9 gives type 9 and Cloud at index 12 gives type 15, since the
    // index is not 11.
    if (index < missile_index) return static_cast<std::uint8_t>(index);
    return index == missile_index ? missile_type : cloud_type;
}

std::vector<std::uint8_t> object_bytes(const DungeonObject& object, bool big_endian) {
    return std::visit(
        [big_endian](const auto& record) {
            return vek_dungeon::record_to_bytes(record, vek_dungeon::byte_order_from_big_endian(big_endian));
        },
        object);
}

std::optional<vek_binio::ReadResult<DungeonObject>>
read_object(std::uint8_t rec_type, std::span<const std::uint8_t> bytes, bool big_endian) {
    namespace d = vek_dungeon;
    // Types 11 to 13 and any type above 15 reach the default and yield no result.
    switch (rec_type) {
    case 0:
        return read_as<d::Door>(bytes, big_endian);
    case 1:
        return read_as<d::Teleporter>(bytes, big_endian);
    case 2:
        return read_as<d::Text>(bytes, big_endian);
    case 3:
        return read_as<d::Actuator>(bytes, big_endian);
    case 4:
        return read_as<d::Creature>(bytes, big_endian);
    case 5:
        return read_as<d::Weapon>(bytes, big_endian);
    case 6:
        return read_as<d::Clothes>(bytes, big_endian);
    case 7:
        return read_as<d::Scroll>(bytes, big_endian);
    case 8:
        return read_as<d::Potion>(bytes, big_endian);
    case 9:
        return read_as<d::Chest>(bytes, big_endian);
    case 10:
        return read_as<d::Misc>(bytes, big_endian);
    case missile_type:
        return read_as<d::Missile>(bytes, big_endian);
    case cloud_type:
        return read_as<d::Cloud>(bytes, big_endian);
    default:
        return std::nullopt;
    }
}

std::optional<DungeonObject> object_from_bytes(std::uint8_t rec_type, std::span<const std::uint8_t> bytes,
                                               bool big_endian) {
    auto object = read_object(rec_type, bytes, big_endian);
    // Two failures end up as the same empty result: a type with no record (outer empty) and a
    // parse error (inner error).
    if (!object || !*object) return std::nullopt;
    return std::move(**object);
}

} // namespace vek_saves
