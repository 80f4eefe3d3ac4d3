// Builds dungeon files from their layout, in either byte order, for tests,
// fuzz seeds and benchmarks. The sections follow one another: the 44-byte
// header, 16 bytes per map descriptor, one 16-bit column word per column of
// every map, the object list, the text words, the object records category by
// category, and the tile-data block with each map's body (tiles column by
// column, then its creature, wall, floor and door decoration lists) at the
// map's offset. Nothing here uses the code under test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vek_fixtures {

enum class Order { Little, Big };

// Appends a 16-bit word in the given order.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value, Order order);

// One object record: its category and its fields in disk order, each a 16-bit
// word or a single byte.
struct BuiltRecord {
    struct Field {
        std::uint16_t value = 0;
        bool single_byte = false;
    };
    std::uint8_t category = 0;
    std::vector<Field> fields;

    std::size_t size() const;
    void append(std::vector<std::uint8_t>& out, Order order) const;
};

BuiltRecord door(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord teleporter(std::uint16_t next_oid, std::uint16_t attributes, std::uint16_t dest_map_word);
BuiltRecord text(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord actuator(std::uint16_t next_oid, std::uint16_t data_and_type, std::uint16_t behaviour,
                     std::uint16_t target);
BuiltRecord creature(std::uint16_t next_oid, std::uint16_t next_possession_oid, std::uint8_t creature_type,
                     std::uint8_t internal_id, std::uint16_t hp, std::uint16_t anim_seq,
                     std::uint16_t anim_frame, std::uint16_t trigger_loc, std::uint16_t dir_flags);
BuiltRecord weapon(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord clothes(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord scroll(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord potion(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord chest(std::uint16_t next_oid, std::uint16_t next_contained_oid, std::uint16_t attributes,
                  std::uint16_t unused);
BuiltRecord misc(std::uint16_t next_oid, std::uint16_t attributes);
BuiltRecord missile(std::uint16_t next_oid, std::uint16_t projectile_object, std::uint8_t range_remaining,
                    std::uint8_t damage_remaining, std::uint16_t event_index);
BuiltRecord cloud(std::uint16_t next_oid, std::uint16_t attributes);
// A record of any category that has records (not 11 to 13), its fields
// derived from `seed` so that no two bytes of a word are equal.
BuiltRecord record_of(std::uint8_t category, std::uint32_t seed);

// The byte size of one record of each category 0 to 15.
inline constexpr std::array<std::size_t, 16> record_sizes = {4, 6, 4, 8, 16, 4, 4, 4, 4, 8, 4, 0, 0, 0, 8, 4};

// One map: its descriptor and its body.
struct BuiltMap {
    // Where the body lies in the tile-data block; nothing places it after the
    // previous body, `gap_before` filler bytes further on.
    std::optional<std::uint16_t> map_offset;
    std::size_t gap_before = 0;
    // False leaves the body out of the tile-data block (its descriptor stays).
    bool place_body = true;

    std::uint16_t flags_word = 0;
    std::uint8_t unused_4 = 0;
    std::uint8_t unused_5 = 0;
    std::uint8_t shift_x = 0;
    std::uint8_t shift_y = 0;
    std::uint16_t map_size_word = 0;
    std::uint16_t num_graphs_word = 0;
    std::uint16_t w12 = 0;
    std::uint16_t w14 = 0;

    std::vector<std::uint8_t> tiles;
    std::vector<std::uint8_t> creature_types;
    std::vector<std::uint8_t> wall_graphics;
    std::vector<std::uint8_t> floor_graphics;
    std::vector<std::uint8_t> door_decorations;

    std::size_t width() const { return ((map_size_word >> 6) & 0x1F) + 1u; }
    std::size_t height() const { return (map_size_word >> 11) + 1u; }
    std::size_t body_size() const;
    // The body's bytes: tiles, then the four lists.
    std::vector<std::uint8_t> body() const;
    // Sets the four lists and their counts in w12 and num_graphs_word,
    // keeping the other bits of those words.
    BuiltMap& with_lists(std::vector<std::uint8_t> creatures, std::vector<std::uint8_t> walls,
                         std::vector<std::uint8_t> floors, std::vector<std::uint8_t> doors);
};

// A map of the given size (1 to 32 each) and level whose tiles are `tiles`,
// or floor tiles (0x20) when empty.
BuiltMap make_map(std::size_t width, std::size_t height, std::vector<std::uint8_t> tiles = {},
                  std::uint8_t level = 0);

// Where build() put each section, counted from the start of the file.
struct Layout {
    std::size_t map_table_start = 0;
    std::size_t columns_start = 0;
    std::size_t object_list_start = 0;
    std::size_t text_start = 0;
    std::size_t records_start = 0;
    std::size_t tile_block_start = 0;
    std::size_t file_size = 0;
    std::vector<std::uint16_t> map_offsets;
};

struct DungeonBuilder {
    std::uint16_t random_seed = 0x2A17;
    // Nothing: the size of the tile-data block (capped at 65535).
    std::optional<std::uint16_t> map_data_size;
    std::uint8_t padding = 0;
    std::uint16_t start_party_pos = 0;
    // Header counts; nothing takes them from the sections below.
    std::optional<std::uint8_t> n_maps;
    std::optional<std::uint16_t> text_data_size;
    std::optional<std::uint16_t> obj_list_size;
    std::optional<std::array<std::uint16_t, 16>> n_records;

    std::vector<BuiltMap> maps;
    // Nothing: each column's word is the number of object-holding tiles
    // (bit 4 set) before it, over all maps.
    std::optional<std::vector<std::uint16_t>> columns;
    // Nothing: one END id (0xFFFE) per object-holding tile.
    std::optional<std::vector<std::uint16_t>> object_list;
    std::vector<std::uint16_t> text_words;
    // The records of each category, written in category order.
    std::array<std::vector<BuiltRecord>, 16> records;
    // Bytes after the last body, in the tile-data block.
    std::vector<std::uint8_t> trailing;

    DungeonBuilder& add(BuiltRecord record);
    DungeonBuilder& add(BuiltMap map);

    // The column words and the object list as build() writes them.
    std::vector<std::uint16_t> column_words() const;
    std::vector<std::uint16_t> object_list_words() const;
    std::vector<std::uint8_t> tile_block(std::vector<std::uint16_t>* offsets = nullptr) const;

    std::vector<std::uint8_t> build(Order order, Layout* layout = nullptr) const;
};

// A small dungeon that uses every part of the format: a few maps of varied
// sizes with lists, object-holding tiles, gaps between bodies, two maps
// sharing one body, records of every category, texts, header bytes without a
// meaning, and trailing bytes (an odd count for odd seeds).
DungeonBuilder sample_dungeon(std::uint32_t seed);

// A dungeon of `n_maps` maps of 16 x 16 tiles and `n_records` records spread
// over the categories, for benchmarks. The maps are 16 x 16 because map
// offsets are 16-bit: 128 bodies of 32 x 32 tiles would not fit in 64 KiB.
DungeonBuilder large_dungeon(std::size_t n_maps, std::size_t n_records);

} // namespace vek_fixtures
