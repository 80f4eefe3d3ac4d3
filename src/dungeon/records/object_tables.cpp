/*
 * Reads and writes the record section as consecutive per-category runs, walked in section order by
 * lists(). parse carries one position through the runs and stops at the first failure, returning
 * only that error. Writing encodes every list whole onto the end of the output.
 */
#include "dungeon/records/object_tables.h"

#include "dungeon/record_io.h"
#include "support/checked.h"

namespace vek_dungeon {

namespace {

// Each record type's layout agrees with its category's size.
template <class T> constexpr bool sized_as(Category c) {
    // The field layout and the RECORD_SIZES entry must both equal the struct's size, so reading,
    // writing and category_offset use the same stride.
    return vek_binio::encoded_size<T>() == T::size && RECORD_SIZES[static_cast<std::size_t>(c)] == T::size;
}
static_assert(sized_as<Door>(Category::Door) && sized_as<Teleporter>(Category::Teleporter) &&
              sized_as<Text>(Category::Text) && sized_as<Actuator>(Category::Actuator) &&
              sized_as<Creature>(Category::Creature) && sized_as<Weapon>(Category::Weapon) &&
              sized_as<Clothes>(Category::Clothes) && sized_as<Scroll>(Category::Scroll) &&
              sized_as<Potion>(Category::Potion) && sized_as<Chest>(Category::Chest) &&
              sized_as<Misc>(Category::Misc) && sized_as<Missile>(Category::Missile) &&
              sized_as<Cloud>(Category::Cloud));

// Bytes the counts call for, used only to size a reservation; for example, 3 doors and 2 creatures
// give 3*4 + 2*16 = 44.
std::size_t section_size(const RecordCounts& counts) {
    std::size_t total = 0;
    for (std::size_t c = 0; c < counts.size(); ++c)
        total += std::size_t{counts[c]} * RECORD_SIZES[c];
    return total;
}

} // namespace

namespace {

// Reads `count` records at `position`. When they all fit they are taken
// straight from memory; otherwise the record reader reads them, so that the
// error names the field that ran out.
template <class Record>
vek_binio::ReadResult<std::vector<Record>>
read_list(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint16_t count, ByteOrder order) {
    const std::size_t length = std::size_t{count} * Record::size;
    // If the run overruns the input, the slower reader fails on the field that ran out, and
    // position is left unchanged.
    if (!vek::range_fits(position, length, bytes.size()))
        return parse_vec<Record>(bytes, position, count, order);
    std::vector<Record> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(decode_record<Record>(bytes.data() + position + i * Record::size, order));
    // Like parse_vec, position moves only after the whole run has been read.
    position += length;
    return list;
}

} // namespace

vek_binio::ReadResult<ObjectTables> ObjectTables::parse(std::span<const std::uint8_t> bytes,
                                                        const RecordCounts& counts, ByteOrder order) {
    ObjectTables tables;
    std::size_t position = 0;
    std::optional<vek_binio::ReadError> error;
    lists(tables, [&](std::string_view, Category c, auto& list) {
        // After a failure the remaining lists are skipped, so the first error is the one returned.
        if (error) return;
        using Record = typename std::remove_reference_t<decltype(list)>::value_type;
        // Categories 11 to 13 have no list, so their counts are never read here.
        auto got = read_list<Record>(bytes, position, counts[static_cast<std::size_t>(c)], order);
        if (!got) {
            error.emplace(std::move(got).error());
            return;
        }
        list = std::move(*got);
    });
    if (error) return vek::unexpected(std::move(*error));
    return tables;
}

std::vector<std::uint8_t> ObjectTables::to_bytes(const RecordCounts& counts, ByteOrder order) const {
    std::vector<std::uint8_t> out;
    out.reserve(section_size(counts));
    append_to(out, order);
    return out;
}

void ObjectTables::append_to(std::vector<std::uint8_t>& out, ByteOrder order) const {
    lists(*this, [&](std::string_view, Category, const auto& list) {
        using Record = typename std::remove_cvref_t<decltype(list)>::value_type;
        std::size_t at = out.size();
        // Grows once per list and then encodes into the new tail. data() is taken after the resize
        // because growth may move the buffer.
        out.resize(at + list.size() * Record::size);
        for (const auto& record : list) {
            encode_record(record, out.data() + at, order);
            at += Record::size;
        }
    });
}

std::optional<std::size_t> ObjectTables::category_offset(const RecordCounts& counts, Category category) {
    const auto c = static_cast<std::size_t>(category);
    // For example, with 3 doors and 2 teleporters, Text starts at 3*4 + 2*6 = 24.
    if (RECORD_SIZES[c] == 0) return std::nullopt;
    std::size_t offset = 0;
    for (std::size_t below = 0; below < c; ++below)
        offset += std::size_t{counts[below]} * RECORD_SIZES[below];
    return offset;
}

std::optional<std::uint16_t> ObjectTables::next_oid_of(std::uint16_t oid) const {
    const Oid id{oid};
    // END and FREE are rejected before their meaningless index is used.
    if (!id.names_record()) return std::nullopt;
    std::optional<std::uint16_t> next;
    lists(*this, [&](std::string_view, Category c, const auto& list) {
        // An index past its list's end, or a category without a list, leaves the result empty.
        if (c == id.category() && id.index() < list.size()) next = list[id.index()].next_oid;
    });
    return next;
}

std::size_t ObjectTables::total_records() const {
    std::size_t total = 0;
    // Counts the records held, not the header's counts.
    lists(*this, [&](std::string_view, Category, const auto& list) { total += list.size(); });
    return total;
}

} // namespace vek_dungeon
