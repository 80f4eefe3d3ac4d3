/*
 * Builds byte images of a dungeon file for tests, in either byte order. Records are lists of byte
 * and word fields grouped by category, and maps carry descriptor words plus a body of tiles and
 * graphics lists. build writes the header, map table, column words, object list, text, records and
 * tile block in that order, and reports where each section starts through Layout. Optional
 * overrides let a test write header counts, sizes or lists that disagree with the content.
 * sample_dungeon and large_dungeon fill a builder from seeded generators.
 */
#include "support/dungeon_builder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace vek_fixtures {

void put16(std::vector<std::uint8_t>& out, std::uint16_t value, Order order) {
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    if (order == Order::Big) {
        out.push_back(high);
        out.push_back(low);
    } else {
        out.push_back(low);
        out.push_back(high);
    }
}

// Counts one byte per single-byte field and two per word; a creature comes to 2 + 2 + 1 + 1 + 5 *
// 2 = 16 bytes.
std::size_t BuiltRecord::size() const {
    std::size_t n = 0;
    for (const Field& f : fields)
        n += f.single_byte ? 1 : 2;
    return n;
}

void BuiltRecord::append(std::vector<std::uint8_t>& out, Order order) const {
    for (const Field& f : fields) {
        if (f.single_byte) {
            out.push_back(static_cast<std::uint8_t>(f.value));
        } else {
            put16(out, f.value, order);
        }
    }
}

namespace {

using Field = BuiltRecord::Field;

Field word(std::uint16_t v) { return {v, false}; }
Field byte(std::uint8_t v) { return {v, true}; }

BuiltRecord words(std::uint8_t category, std::initializer_list<std::uint16_t> values) {
    BuiltRecord r{category, {}};
    for (const std::uint16_t v : values)
        r.fields.push_back(word(v));
    return r;
}

} // namespace

// Each builder fixes its category number: 0 to 10, then 14 and 15. Categories 11 to 13 have no
// builder, and record_of throws for them.
BuiltRecord door(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(0, {next_oid, attributes});
}
BuiltRecord teleporter(std::uint16_t next_oid, std::uint16_t attributes, std::uint16_t dest_map_word) {
    return words(1, {next_oid, attributes, dest_map_word});
}
BuiltRecord text(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(2, {next_oid, attributes});
}
BuiltRecord actuator(std::uint16_t next_oid, std::uint16_t data_and_type, std::uint16_t behaviour,
                     std::uint16_t target) {
    return words(3, {next_oid, data_and_type, behaviour, target});
}
BuiltRecord creature(std::uint16_t next_oid, std::uint16_t next_possession_oid, std::uint8_t creature_type,
                     std::uint8_t internal_id, std::uint16_t hp, std::uint16_t anim_seq,
                     std::uint16_t anim_frame, std::uint16_t trigger_loc, std::uint16_t dir_flags) {
    return BuiltRecord{4,
                       {word(next_oid), word(next_possession_oid), byte(creature_type), byte(internal_id),
                        word(hp), word(anim_seq), word(anim_frame), word(trigger_loc), word(dir_flags)}};
}
BuiltRecord weapon(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(5, {next_oid, attributes});
}
BuiltRecord clothes(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(6, {next_oid, attributes});
}
BuiltRecord scroll(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(7, {next_oid, attributes});
}
BuiltRecord potion(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(8, {next_oid, attributes});
}
BuiltRecord chest(std::uint16_t next_oid, std::uint16_t next_contained_oid, std::uint16_t attributes,
                  std::uint16_t unused) {
    return words(9, {next_oid, next_contained_oid, attributes, unused});
}
BuiltRecord misc(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(10, {next_oid, attributes});
}
BuiltRecord missile(std::uint16_t next_oid, std::uint16_t projectile_object, std::uint8_t range_remaining,
                    std::uint8_t damage_remaining, std::uint16_t event_index) {
    return BuiltRecord{14,
                       {word(next_oid), word(projectile_object), byte(range_remaining),
                        byte(damage_remaining), word(event_index)}};
}
BuiltRecord cloud(std::uint16_t next_oid, std::uint16_t attributes) {
    return words(15, {next_oid, attributes});
}

// Seed and category are mixed, so the same seed gives different words in each category, and the
// same pair always gives the same record.
BuiltRecord record_of(std::uint8_t category, std::uint32_t seed) {
    // Words whose two bytes differ, so a swapped word never reads the same.
    std::uint32_t state = seed * 2654435761u + category;
    auto w = [&state]() {
        // Each step takes bits 16 to 23 of the state as the high byte and that byte XOR 0x5A as
        // the low byte, so the two bytes always differ.
        state = state * 1103515245u + 12345u;
        const auto high = static_cast<std::uint8_t>(state >> 16);
        return static_cast<std::uint16_t>((high << 8) | static_cast<std::uint8_t>(high ^ 0x5A));
    };
    // A single-byte field takes the low byte of a word, that is, its high byte XOR 0x5A.
    auto b = [&w]() { return static_cast<std::uint8_t>(w()); };
    switch (category) {
    case 0:
        return door(w(), w());
    case 1:
        return teleporter(w(), w(), w());
    case 2:
        return text(w(), w());
    case 3:
        return actuator(w(), w(), w(), w());
    case 4:
        return creature(w(), w(), b(), b(), w(), w(), w(), w(), w());
    case 5:
        return weapon(w(), w());
    case 6:
        return clothes(w(), w());
    case 7:
        return scroll(w(), w());
    case 8:
        return potion(w(), w());
    case 9:
        return chest(w(), w(), w(), w());
    case 10:
        return misc(w(), w());
    case 14:
        return missile(w(), w(), b(), b(), w());
    case 15:
        return cloud(w(), w());
    default:
        throw std::invalid_argument("category without records");
    }
}

std::size_t BuiltMap::body_size() const {
    return tiles.size() + creature_types.size() + wall_graphics.size() + floor_graphics.size() +
           door_decorations.size();
}

std::vector<std::uint8_t> BuiltMap::body() const {
    std::vector<std::uint8_t> out;
    out.reserve(body_size());
    for (const auto* list : {&tiles, &creature_types, &wall_graphics, &floor_graphics, &door_decorations})
        out.insert(out.end(), list->begin(), list->end());
    return out;
}

BuiltMap& BuiltMap::with_lists(std::vector<std::uint8_t> creatures, std::vector<std::uint8_t> walls,
                               std::vector<std::uint8_t> floors, std::vector<std::uint8_t> doors) {
    // Each count is stored in a four-bit field, hence the limit of 15.
    if (creatures.size() > 15 || walls.size() > 15 || floors.size() > 15 || doors.size() > 15)
        throw std::invalid_argument("a map list holds at most 15 entries");
    // w12 keeps its high byte and takes the creature count in bits 4 to 7 and the door count in
    // bits 0 to 3. num_graphs_word keeps the bits in 0xF0F0 and takes the floor count in bits 8 to
    // 11 and the wall count in bits 0 to 3. With lists of 2, 3, 1 and 2 entries the new bits are
    // 0x22 and 0x0103.
    w12 = static_cast<std::uint16_t>((w12 & 0xFF00) | (creatures.size() << 4) | doors.size());
    num_graphs_word =
        static_cast<std::uint16_t>((num_graphs_word & 0xF0F0) | (floors.size() << 8) | walls.size());
    creature_types = std::move(creatures);
    wall_graphics = std::move(walls);
    floor_graphics = std::move(floors);
    door_decorations = std::move(doors);
    return *this;
}

BuiltMap make_map(std::size_t width, std::size_t height, std::vector<std::uint8_t> tiles,
                  std::uint8_t level) {
    if (width < 1 || width > 32 || height < 1 || height > 32 || level > 63)
        throw std::invalid_argument("map size out of range");
    BuiltMap m;
    // height - 1 goes in bits 11 to 15, width - 1 in bits 6 to 10 and the level in bits 0 to 5. A
    // 16 by 16 map at level 3 gives 0x7BC3.
    m.map_size_word = static_cast<std::uint16_t>(((height - 1) << 11) | ((width - 1) << 6) | level);
    // An empty tile list becomes width * height tiles of 0x20. A non-empty list is kept even if
    // its length differs.
    m.tiles = tiles.empty() ? std::vector<std::uint8_t>(width * height, 0x20) : std::move(tiles);
    return m;
}

DungeonBuilder& DungeonBuilder::add(BuiltRecord record) {
    // at() throws std::out_of_range for a category past the end of records.
    records.at(record.category).push_back(std::move(record));
    return *this;
}

DungeonBuilder& DungeonBuilder::add(BuiltMap map) {
    maps.push_back(std::move(map));
    return *this;
}

// Unless overridden, writes one word per column of every map, in map order. Each word holds how
// many tiles with bit 0x10 set come before that column, across all maps. Tiles are column-major (x
// * height + y), and a short tile list counts only the tiles it has. Two 2 by 2 maps whose tiles
// are all 0x10 give 0, 2, 4, 6.
std::vector<std::uint16_t> DungeonBuilder::column_words() const {
    if (columns) return *columns;
    std::vector<std::uint16_t> out;
    std::uint16_t seen = 0;
    for (const BuiltMap& m : maps) {
        for (std::size_t x = 0; x < m.width(); ++x) {
            out.push_back(seen);
            for (std::size_t y = 0; y < m.height(); ++y) {
                const std::size_t at = x * m.height() + y;
                if (at < m.tiles.size() && (m.tiles[at] & 0x10) != 0) ++seen;
            }
        }
    }
    return out;
}

std::vector<std::uint16_t> DungeonBuilder::object_list_words() const {
    if (object_list) return *object_list;
    std::size_t holding = 0;
    for (const BuiltMap& m : maps)
        holding += static_cast<std::size_t>(
            std::count_if(m.tiles.begin(), m.tiles.end(), [](std::uint8_t t) { return (t & 0x10) != 0; }));
    // One 0xFFFE word per tile with bit 0x10 set, counted over every map's full tile list.
    return std::vector<std::uint16_t>(holding, 0xFFFE);
}

std::vector<std::uint8_t> DungeonBuilder::tile_block(std::vector<std::uint16_t>* offsets) const {
    // Place the bodies first, then fill what they leave with a varied pattern.
    std::vector<std::size_t> at(maps.size());
    std::size_t end = 0;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const BuiltMap& m = maps[i];
        // A map goes at its explicit offset if one is set. Otherwise it goes gap_before bytes past
        // the furthest end of the bodies placed so far. A map with place_body false gets an offset
        // but adds no body and does not move end.
        at[i] = m.map_offset ? *m.map_offset : end + m.gap_before;
        // The map table holds offsets in 16 bits, so a larger offset is refused rather than
        // truncated.
        if (at[i] > 0xFFFF) throw std::invalid_argument("map offset beyond 16 bits");
        if (m.place_body) end = std::max(end, at[i] + m.body_size());
    }
    std::vector<std::uint8_t> block(end);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 37));
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (!maps[i].place_body) continue;
        const auto body = maps[i].body();
        // Bodies are copied in map order, so where placed bodies overlap, the later map's bytes
        // win.
        std::copy(body.begin(), body.end(), block.begin() + static_cast<std::ptrdiff_t>(at[i]));
    }
    block.insert(block.end(), trailing.begin(), trailing.end());
    if (offsets) {
        offsets->clear();
        for (const std::size_t a : at)
            offsets->push_back(static_cast<std::uint16_t>(a));
    }
    return block;
}

std::vector<std::uint8_t> DungeonBuilder::build(Order order, Layout* layout) const {
    Layout l;
    const auto cols = column_words();
    const auto list = object_list_words();
    const auto block = tile_block(&l.map_offsets);
    std::array<std::uint16_t, 16> counts{};
    for (std::size_t c = 0; c < 16; ++c)
        counts[c] = static_cast<std::uint16_t>(records[c].size());
    // n_records replaces only the header counts; the records written below are still the ones the
    // builder holds.
    if (n_records) counts = *n_records;

    std::vector<std::uint8_t> out;
    // Header fields in order: seed, map data size capped at 0xFFFF, map count byte, padding byte,
    // text size in words, party position, object list size and 16 record counts. That is 44 bytes
    // in all, so map_table_start is 44.
    put16(out, random_seed, order);
    put16(out,
          map_data_size.value_or(static_cast<std::uint16_t>(std::min<std::size_t>(block.size(), 0xFFFF))),
          order);
    out.push_back(n_maps.value_or(static_cast<std::uint8_t>(maps.size())));
    out.push_back(padding);
    put16(out, text_data_size.value_or(static_cast<std::uint16_t>(text_words.size())), order);
    put16(out, start_party_pos, order);
    put16(out, obj_list_size.value_or(static_cast<std::uint16_t>(list.size())), order);
    for (const std::uint16_t c : counts)
        put16(out, c, order);

    l.map_table_start = out.size();
    // Each map's table entry is 16 bytes: offset, flags, four single bytes, size word, graphics
    // word, w12 and w14.
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const BuiltMap& m = maps[i];
        put16(out, l.map_offsets[i], order);
        put16(out, m.flags_word, order);
        out.insert(out.end(), {m.unused_4, m.unused_5, m.shift_x, m.shift_y});
        put16(out, m.map_size_word, order);
        put16(out, m.num_graphs_word, order);
        put16(out, m.w12, order);
        put16(out, m.w14, order);
    }
    l.columns_start = out.size();
    for (const std::uint16_t w : cols)
        put16(out, w, order);
    l.object_list_start = out.size();
    for (const std::uint16_t w : list)
        put16(out, w, order);
    l.text_start = out.size();
    for (const std::uint16_t w : text_words)
        put16(out, w, order);
    l.records_start = out.size();
    for (const auto& category : records)
        for (const BuiltRecord& r : category)
            r.append(out, order);
    l.tile_block_start = out.size();
    out.insert(out.end(), block.begin(), block.end());
    l.file_size = out.size();
    if (layout) *layout = l;
    return out;
}

namespace {

std::vector<std::uint8_t> random_bytes(std::mt19937& rng, std::size_t n, std::uint32_t modulo = 256) {
    std::vector<std::uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng() % modulo);
    return out;
}

// Tiles of every type, about a third of them holding objects.
std::vector<std::uint8_t> random_tiles(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> out = random_bytes(rng, n);
    for (auto& t : out)
        t = static_cast<std::uint8_t>(rng() % 3 == 0 ? t | 0x10 : t & 0xEF);
    return out;
}

} // namespace

// Builds 1 to 4 random maps, each 1 to 12 tiles on a side, plus a copy of the first. Masking
// num_graphs_word and w12 leaves the count bits empty for with_lists, which then gives each list 0
// to 4 entries.
DungeonBuilder sample_dungeon(std::uint32_t seed) {
    std::mt19937 rng(seed);
    DungeonBuilder b;
    b.random_seed = static_cast<std::uint16_t>(rng());
    b.padding = static_cast<std::uint8_t>(rng());
    b.start_party_pos = static_cast<std::uint16_t>(rng()); // upper bits carried unchanged
    const std::size_t n_maps = 1 + rng() % 4;
    for (std::size_t i = 0; i < n_maps; ++i) {
        const std::size_t w = 1 + rng() % 12;
        const std::size_t h = 1 + rng() % 12;
        BuiltMap m = make_map(w, h, random_tiles(rng, w * h), static_cast<std::uint8_t>(rng() % 64));
        m.flags_word = static_cast<std::uint16_t>(rng());
        m.unused_4 = static_cast<std::uint8_t>(rng());
        m.unused_5 = static_cast<std::uint8_t>(rng());
        m.shift_x = static_cast<std::uint8_t>(rng());
        m.shift_y = static_cast<std::uint8_t>(rng());
        m.num_graphs_word = static_cast<std::uint16_t>(rng() & 0xF0F0);
        m.w12 = static_cast<std::uint16_t>(rng() & 0xFF00);
        m.w14 = static_cast<std::uint16_t>(rng());
        m.with_lists(random_bytes(rng, rng() % 5), random_bytes(rng, rng() % 5), random_bytes(rng, rng() % 5),
                     random_bytes(rng, rng() % 5));
        m.gap_before = rng() % 7;
        b.add(std::move(m));
    }
    // The last map shares the first one's body: same descriptor words, same offset.
    BuiltMap twin = b.maps.front();
    // The copy is taken before the first map's offset is set, so both maps are pinned to 0
    // separately. Both bodies are then placed at 0 with the same bytes.
    twin.map_offset = 0;
    twin.gap_before = 0;
    b.maps.front().map_offset = 0;
    b.add(std::move(twin));

    b.text_words.resize(rng() % 9);
    for (auto& w : b.text_words)
        w = static_cast<std::uint16_t>(rng());
    for (std::uint8_t c = 0; c < 16; ++c) {
        // Categories whose record_sizes entry is zero get no records; the others get 0 to 3.
        if (record_sizes[c] == 0) continue;
        const std::size_t n = rng() % 4;
        for (std::size_t i = 0; i < n; ++i)
            b.add(record_of(c, static_cast<std::uint32_t>(rng())));
    }
    auto list = b.object_list_words();
    for (auto& id : list)
        id = static_cast<std::uint16_t>(rng());
    // The object list keeps its computed length but gets random words. It is set as an override,
    // so build writes these words.
    b.object_list = list;
    // Odd seeds get 5 trailing bytes after the tile block, even seeds 2.
    b.trailing = random_bytes(rng, (seed % 2 == 1) ? 5 : 2);
    return b;
}

// Uses a fixed generator seed, so the result depends only on the two counts. Each map body is 256
// tiles plus 8 list bytes, 264 in all, placed back to back, so map i starts at 264 * i. Building
// therefore throws for n_maps above 249, where an offset passes 0xFFFF.
DungeonBuilder large_dungeon(std::size_t n_maps, std::size_t n_records) {
    std::mt19937 rng(0xD1CE);
    DungeonBuilder b;
    for (std::size_t i = 0; i < n_maps; ++i) {
        BuiltMap m = make_map(16, 16, random_tiles(rng, 256), static_cast<std::uint8_t>(i % 64));
        m.with_lists({1, 2}, {3, 4, 5}, {6}, {7, 8});
        b.add(std::move(m));
    }
    const std::vector<std::uint8_t> categories = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15};
    for (std::size_t i = 0; i < n_records; ++i)
        b.add(record_of(categories[i % categories.size()], static_cast<std::uint32_t>(i)));
    b.text_words.assign(2000, 0x1CE4);
    b.trailing = {0, 1, 2};
    return b;
}

} // namespace vek_fixtures
