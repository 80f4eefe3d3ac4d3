// Read-only views of a save's raw sections.
#include "dungeon/record_io.h"
#include "saves/sksave.h"
#include "support/checked.h"

namespace vek_saves {

namespace {

// The whole records of a category's array, each read in the save's byte order.
template <class T> std::vector<T> whole_records(const SaveFile& save, std::size_t category) {
    // The category indexes the record arrays directly: doors are 0, teleporters 1, texts 2 and
    // actuators 3, as the callers below pass.
    const std::span<const std::uint8_t> array = save.raw_record_arrays.arrays.at(category);
    const auto order = vek_dungeon::byte_order_from_big_endian(save.big_endian);
    std::vector<T> out;
    // Only whole records are read. For example, 25 bytes with a record size of 8 give three
    // records and the last byte is ignored.
    out.reserve(array.size() / T::size);
    for (std::size_t at = 0; at + T::size <= array.size(); at += T::size) {
        // A record that does not parse is dropped, so a later record's position in the result can
        // be lower than its position in the array.
        if (auto record = vek_dungeon::parse_record<T>(array.subspan(at, T::size), order))
            out.push_back(*record);
    }
    return out;
}

} // namespace

std::vector<vek_dungeon::Door> SaveFile::door_records() const {
    return whole_records<vek_dungeon::Door>(*this, 0);
}

std::vector<vek_dungeon::Teleporter> SaveFile::teleporter_records() const {
    return whole_records<vek_dungeon::Teleporter>(*this, 1);
}

std::vector<vek_dungeon::Text> SaveFile::text_records() const {
    return whole_records<vek_dungeon::Text>(*this, 2);
}

std::vector<vek_dungeon::Actuator> SaveFile::actuator_records() const {
    return whole_records<vek_dungeon::Actuator>(*this, 3);
}

Result<vek_dungeon::TextDatabase> SaveFile::text_database() const {
    // The dungeon header's text size is passed with the bytes, and a parse failure is wrapped as a
    // dungeon error.
    auto db = vek_dungeon::TextDatabase::parse(text_data, dungeon_header.text_data_size, big_endian);
    if (!db) return vek::unexpected(Error::dungeon_error(std::move(db).error()));
    return std::move(*db);
}

std::vector<std::pair<std::size_t, std::string>> SaveFile::inscriptions() const {
    std::vector<std::pair<std::size_t, std::string>> out;
    const auto db = text_database();
    // A database that does not parse yields an empty list, not an error.
    if (!db) return out;
    const auto texts = text_records();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::uint16_t attributes = texts[i].attributes;
        if ((attributes & 6u) != 0) continue;
        // The text index is attributes >> 3. For example, attributes 0x29 pass the check above and
        // give text 5.
        if (auto text = db->text_at(static_cast<std::uint16_t>(attributes >> 3), false))
            out.emplace_back(i, std::move(*text));
    }
    return out;
}

std::optional<std::uint8_t> SaveFile::tile_at(const vek_dungeon::DungeonMapInfo& map_info, std::size_t map,
                                              std::uint16_t x, std::uint16_t y) const {
    if (map >= map_info.size()) return std::nullopt;
    const auto& info = map_info[map];
    if (x >= info.width || y >= info.height) return std::nullopt;
    // Tiles are stored column by column. With height 32, the tile (2, 5) of a map at offset 100 is
    // byte 100 + 64 + 5 = 169.
    const std::size_t at = std::size_t{info.map_offset} + std::size_t{x} * info.height + y;
    // An offset past the stored map data gives nothing, even for coordinates inside the map.
    if (at >= map_data.size()) return std::nullopt;
    return map_data[at];
}

SgWords SaveFile::sg_words() const { return SgWords::from_file_header(dungeon_header); }

vek_dungeon::DungeonMapInfo SaveFile::save_map_info(const vek_dungeon::DungeonMapInfo& map_info) const {
    vek_dungeon::DungeonMapInfo out = map_info;
    for (auto& info : out) {
        const std::size_t n = std::size_t{info.width} * info.height;
        // A map whose tile list size is not width × height, or whose range from map_offset runs
        // past the save's map data, keeps the tiles it had in `map_info`.
        if (info.tiles.size() != n || !vek::range_fits(info.map_offset, n, map_data.size())) continue;
        const auto first = map_data.begin() + info.map_offset;
        info.tiles.assign(first, first + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

} // namespace vek_saves
