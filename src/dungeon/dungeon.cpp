/*
 * Reads and writes a whole dungeon file whose sections lie back to back: header, map descriptors,
 * column table, object list, text words, per-type record tables, then a tile-data block holding
 * each map's body at its own offset. parse walks the sections in that order and checks that the
 * input reaches each section's end before reading it. It keeps the input span so to_bytes can copy
 * the tile-data block back, so the input must outlive the Dungeon. A tile's objects are found by
 * combining the column table, the tile flags and each record's next link.
 */
#include "dungeon/dungeon.h"

#include <algorithm>
#include <fmt/format.h>

#include "dungeon/oid.h"
#include "dungeon/record_io.h"
#include "support/checked.h"

namespace vek_dungeon {

// Each type's count times its fixed record size; the sum is the length of the record section.
std::size_t per_type_records_size(const FileHeader& header) {
    std::size_t total = 0;
    for (std::size_t c = 0; c < header.n_records.size(); ++c)
        total += std::size_t{header.n_records[c]} * RECORD_SIZES[c];
    return total;
}

// The counts are at most 16 bits and the map table holds at most 255 maps of
// width 32 (or, for an assembled dungeon, whatever fits in memory), so these
// sums stay far below the range of size_t.
std::size_t per_type_records_start(const FileHeader& header, std::span<const Map> maps) {
    // Section lengths are added in file order; for example, maps of widths 32, 32 and 20 give a
    // column table of 2 * 84 = 168 bytes.
    return FileHeader::size + Map::size * maps.size() + Columns::on_disk_size(maps) +
           2 * std::size_t{header.obj_list_size} + 2 * std::size_t{header.text_data_size};
}

std::size_t tile_data_block_start(const FileHeader& header, std::span<const Map> maps) {
    return per_type_records_start(header, maps) + per_type_records_size(header);
}

std::size_t Dungeon::tile_data_block_start() const {
    return vek_dungeon::tile_data_block_start(header, maps);
}

namespace {

// The map table: the short-file check comes before any descriptor is read.
Result<std::vector<Map>> parse_maps(std::span<const std::uint8_t> bytes, std::uint8_t n_maps,
                                    ByteOrder order) {
    // Checked once for all descriptors, so every subspan below lies inside the input.
    const std::size_t needed = FileHeader::size + Map::size * n_maps;
    if (bytes.size() < needed) {
        return vek::unexpected(Error::record_parse(vek_binio::ReadError::io(
            fmt::format("Dungeon::parse: file too short for {} map records (need {} bytes, have {})", n_maps,
                        needed, bytes.size()))));
    }
    std::vector<Map> maps;
    maps.reserve(n_maps);
    for (std::size_t i = 0; i < n_maps; ++i) {
        auto map = Map::parse(bytes.subspan(FileHeader::size + Map::size * i, Map::size), order);
        if (!map) return vek::unexpected(std::move(map).error());
        maps.push_back(*map);
    }
    return maps;
}

// The bodies, each read from its map's offset in the tile-data block to the
// end of the input; a map whose offset lies at or past the end gets nothing.
Result<std::vector<MapBody>> parse_bodies(std::span<const std::uint8_t> block, std::span<const Map> maps) {
    std::vector<MapBody> bodies;
    bodies.reserve(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::size_t offset = maps[i].map_offset;
        // An offset past the end yields an empty span, and MapBody::parse then reports an overflow
        // unless that map's body size is zero.
        const auto from = offset < block.size() ? block.subspan(offset) : std::span<const std::uint8_t>{};
        auto body = MapBody::parse(from, maps[i], i);
        if (!body) return vek::unexpected(std::move(body).error());
        bodies.push_back(std::move(*body));
    }
    return bodies;
}

} // namespace

Result<Dungeon> Dungeon::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
    const std::size_t file_len = bytes.size();
    Dungeon d;
    d.input = bytes;
    d.byte_order = order;

    auto header = FileHeader::parse(bytes, order);
    if (!header) return vek::unexpected(std::move(header).error());
    d.header = *header;

    auto maps = parse_maps(bytes, d.header.n_maps, order);
    if (!maps) return vek::unexpected(std::move(maps).error());
    d.maps = std::move(*maps);

    // Each section's end is computed in size_t and compared with the file length before the
    // subspan, so a truncated file gives an error naming the bytes needed.
    const std::size_t columns_start = FileHeader::size + Map::size * d.maps.size();
    const std::size_t columns_end = columns_start + Columns::on_disk_size(d.maps);
    if (file_len < columns_end) return vek::unexpected(Error::columns_truncated(columns_end, file_len));
    d.columns = *Columns::parse(bytes.subspan(columns_start, columns_end - columns_start), order);

    const std::size_t list_end = columns_end + 2 * std::size_t{d.header.obj_list_size};
    if (file_len < list_end) return vek::unexpected(Error::object_list_truncated(list_end, file_len));
    d.object_list = *ObjectList::parse(bytes.subspan(columns_end, list_end - columns_end), order);

    const std::size_t text_end = list_end + 2 * std::size_t{d.header.text_data_size};
    if (file_len < text_end) return vek::unexpected(Error::text_truncated(text_end, file_len));
    d.text_database =
        *TextDatabase::parse(bytes.subspan(list_end, text_end - list_end), d.header.text_data_size, order);

    const std::size_t records_start = per_type_records_start(d.header, d.maps);
    const std::size_t records_end = records_start + per_type_records_size(d.header);
    // The two ways of computing where the records begin must agree; a mismatch is an internal
    // failure, not bad input.
    vek::ensure(records_start == text_end, "record section does not follow the text section");
    if (file_len < records_end) return vek::unexpected(Error::records_truncated(records_end, file_len));
    auto objects = ObjectTables::parse(bytes.subspan(records_start, records_end - records_start),
                                       d.header.n_records, order);
    if (!objects) return vek::unexpected(Error::record_parse(std::move(objects).error()));
    d.objects = std::move(*objects);

    // Body offsets count from the start of the tile-data block, which begins right after the
    // records; everything from there to the end is handed on.
    auto bodies = parse_bodies(bytes.subspan(records_end), d.maps);
    if (!bodies) return vek::unexpected(std::move(bodies).error());
    d.map_bodies = std::move(*bodies);
    return d;
}

std::vector<std::uint8_t> Dungeon::to_bytes() const {
    const std::size_t block_start = tile_data_block_start();
    // The tile-data block is copied from the original input rather than rebuilt, so the input must
    // still reach that far.
    vek::ensure(block_start <= input.size(), "dungeon input ends before its tile-data block");

    std::vector<std::uint8_t> out;
    out.reserve(std::max(input.size(), block_start));
    vek_binio::Writer writer(out);
    // The sections before the block are rebuilt from the parsed fields, in the order parse read
    // them, so changes to those fields are written out.
    write_record(writer, header, byte_order);
    for (const Map& map : maps)
        write_record(writer, map, byte_order);
    append_u16_words(out, columns.words, byte_order);
    append_u16_words(out, object_list.entries, byte_order);
    append_u16_words(out, text_database.words, byte_order);
    objects.append_to(out, byte_order);

    // The block comes from the input, so bytes between and after the bodies
    // stay as they were; the bodies are then written over it at their offsets.
    const std::size_t block_at = out.size();
    const auto block = input.subspan(block_start);
    out.insert(out.end(), block.begin(), block.end());
    const auto written = std::span<std::uint8_t>(out).subspan(block_at);
    // Bodies without a map, and maps without a body, are skipped rather than failing.
    const std::size_t n = std::min(map_bodies.size(), maps.size());
    for (std::size_t i = 0; i < n; ++i) {
        const MapBody& body = map_bodies[i];
        const std::size_t offset = maps[i].map_offset;
        // A body that grew after parsing and would run past the end of the block stops the write
        // instead of overrunning it.
        vek::ensure(vek::range_fits(offset, body.encoded_size(), written.size()),
                    "map body does not fit the tile-data block at its offset");
        body.write_into(written.subspan(offset));
    }
    return out;
}

std::optional<std::uint16_t> Dungeon::first_object_on_tile(std::size_t map, std::uint8_t x,
                                                           std::uint8_t y) const {
    if (map >= map_bodies.size()) return std::nullopt;
    const MapBody& body = map_bodies[map];
    // The index of tile (x, 0); tiles are stored column by column.
    const std::size_t column = std::size_t{x} * body.height;
    // An out-of-range tile gives nothing here, where tile_at would stop.
    if (y >= body.height || column + y >= body.tiles.size()) return std::nullopt;
    const auto start = columns.column_start(map, x, maps);
    if (!start) return std::nullopt;
    // A tile without the object flag has no entry in the object list.
    if (!Tile{body.tiles[column + y]}.has_objects()) return std::nullopt;
    // Counted without wrapping: a position past 65535 lies beyond any object
    // list and must not come round to an unrelated entry near the start.
    std::size_t position = *start;
    // The column's word points at its first object-holding tile, and each flagged tile above y
    // moves one entry further; start 40 with flagged rows 1 and 4 and y = 6 gives position 42.
    for (std::size_t row = 0; row < y; ++row)
        if (Tile{body.tiles[column + row]}.has_objects()) ++position;
    if (position >= object_list.entries.size()) return std::nullopt;
    return object_list.entries[position];
}

TileObjectIter Dungeon::iter_objects_on_tile(std::size_t map, std::uint8_t x, std::uint8_t y) const {
    return TileObjectIter(*this, first_object_on_tile(map, x, y));
}

std::optional<std::uint16_t> Dungeon::next_oid_after(std::uint16_t oid) const {
    return objects.next_oid_of(oid);
}

DungeonMapInfo Dungeon::map_info() const {
    DungeonMapInfo info;
    const std::size_t n = std::min(map_bodies.size(), maps.size());
    info.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        info.push_back(
            MapInfo{map_bodies[i].tiles, map_bodies[i].width, map_bodies[i].height, maps[i].map_offset});
    return info;
}

// The budget starts at the record count, so the walk ends even when the next links form a loop.
TileObjectIter::TileObjectIter(const Dungeon& dungeon, std::optional<std::uint16_t> first)
    : dungeon_(&dungeon), current_(first), steps_left_(dungeon.objects.total_records()) {}

std::optional<std::uint16_t> TileObjectIter::next() {
    // A missing or non-record oid ends the chain; otherwise the current id is returned and the
    // iterator advances.
    if (!current_ || !Oid{*current_}.names_record()) return std::nullopt;
    const std::uint16_t id = *current_;
    // A chain without a loop visits each record at most once.
    if (steps_left_ == 0) {
        current_.reset();
    } else {
        --steps_left_;
        current_ = dungeon_->next_oid_after(id);
    }
    return id;
}

} // namespace vek_dungeon
