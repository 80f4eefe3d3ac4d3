// Builds a save's object record stream from the format description, for
// tests, fuzz seeds and benchmarks, and says what a decoder must read back
// from it. Nothing here uses the code under test.
//
// The record stream follows the gameplay head of the save's bit stream:
// every champion's 30 inventory slots and the cursor item, one chain per
// timer of type 60 or 61, one entry per tile of every map (maps in order,
// tiles column by column) and the cloud postfix. Objects are coded as
// chains: a presence bit 1 per record and an end bit 0 (single-record chains
// have no end bit); per record the 4-bit type, a 2-bit index offset where the
// chain codes them (every type but the creature), then by type:
//   creature   7-bit species, body (creature mask 0 or 1 by the species bit),
//              possessions chain (index offsets when the species bit is 1);
//   chest      2-bit class, body (odd class: its own mask, then one extra
//              bit, which queues a postfix entry when 1; even class: the
//              table mask, then the contents chain, whose misc items use the
//              money-box mask when the chest is a money box);
//   missile    body (a narrower mask among possessions, where it queues a
//              postfix entry; elsewhere the projectile, a single-record chain);
//   cloud      in a projectile chain only a 7-bit value, ending the chain at
//              once; elsewhere body, an extra bit and, when 1, a 10-bit value;
//   11 to 13   nothing; every other type: its body through the table mask.
// Masks are given for little-endian records; a big-endian save swaps the
// bytes of each 16-bit field. A tile entry codes its floor bits (type 2: 08,
// 4: 07, 5: 08 unless it is one of a teleporter pair, 6: 04), then, unless it
// is the later tile of a teleporter pair, the bodies of the fixed records
// heading its stored object list (doors, teleporters (no bits), texts,
// actuators, some actuators with a 9-bit value first) and its other objects
// as a chain with index offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/dungeon_builder.h"
#include "support/save_builder.h"

namespace vek_fixtures {

// One object coded in full.
struct CodedObject {
    std::uint8_t type = 0;
    // The whole record in the save's byte order; only the bits under its
    // mask are stored. Empty for types 11 to 13 and for a terminating cloud.
    std::vector<std::uint8_t> record;
    // Written where the chain codes index offsets.
    std::uint8_t index_offset = 0;
    // Creatures: the 7-bit species.
    std::uint8_t species = 0;
    // Chests: the 2-bit class, and the extra bit of an odd class.
    std::uint8_t chest_class = 0;
    bool chest_extra = false;
    // Clouds outside a projectile chain: the 10-bit value, when there is one.
    std::optional<std::uint16_t> cloud_value;
    // A cloud that ends a projectile chain: its 7-bit value.
    std::uint8_t termination = 0;
    // Possessions, contents or the projectile.
    std::vector<CodedObject> inner;
};

// What a decoder reads back for one object.
struct ReadRecord {
    std::uint8_t rec_type = 0;
    std::vector<std::uint8_t> data;
    std::optional<std::uint8_t> ai_spec_flags;
    std::optional<std::uint8_t> chest_class;
    std::vector<ReadRecord> sub_records;
    std::optional<std::uint16_t> cloud_index;
    std::optional<std::uint16_t> termination_value;
    std::optional<std::uint8_t> index_offset;
    std::optional<bool> chest_extra_flag;
};

struct ReadFixed {
    std::uint8_t category = 0;
    std::vector<std::uint8_t> body;
    std::optional<std::uint16_t> actuator_extra;
};

struct ReadTile {
    std::size_t map = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::optional<std::uint8_t> floor_bits;
    bool reads_chain = true;
    std::vector<ReadFixed> fixed;
    std::vector<ReadRecord> appended;
};

struct ReadStream {
    std::vector<std::vector<std::optional<ReadRecord>>> inventory;
    std::optional<ReadRecord> cursor;
    // (timer index, the link's record).
    std::vector<std::pair<std::size_t, std::optional<ReadRecord>>> links;
    std::vector<ReadTile> tiles;
    // (record type, value).
    std::vector<std::pair<std::uint8_t, std::uint16_t>> postfix;
    // Bits from the start of the bit stream to the end of the record stream.
    std::size_t end_bit = 0;
};

// The objects of one tile.
struct StreamTile {
    std::size_t map = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    // The tile's stored object list in chain order; the writer links the
    // records (their first word) and gives them their indices.
    std::vector<BuiltRecord> stored;
    // The coded bodies of the fixed records, in their order (stored bytes
    // when missing), and the 9-bit values of the actuators that code one (0
    // when missing).
    std::vector<std::vector<std::uint8_t>> fixed_bodies;
    std::vector<std::uint16_t> actuator_values;
    std::uint8_t floor_bits = 0;
    std::vector<CodedObject> appended;
};

// What a built record stream holds: the objects of each tile, the
// inventories, the cursor, the timer links, the postfix values and the
// archive's object-class masks.
struct RecordStreamSpec {
    // Bit k: chests of type k are money boxes (an archive's mask).
    std::uint8_t moneybox_mask = 0;
    // Species whose creatures use mask 1; without it the odd species do.
    std::optional<std::array<std::uint8_t, 16>> species_mask;
    std::vector<StreamTile> tiles;
    // One list of 30 slots per champion of the save.
    std::vector<std::vector<std::optional<CodedObject>>> inventory;
    std::optional<CodedObject> cursor;
    // One per timer of type 60 or 61, in timer order.
    std::vector<std::optional<CodedObject>> links;
    // The postfix values of the queued entries in order (0 when missing).
    std::vector<std::uint16_t> postfix_values;
    // Bits stored behind the record stream.
    std::vector<std::uint8_t> after;
    unsigned after_extra_bits = 0;
};

// Places the stream's stored objects in the save's dungeon (tile flags,
// records, object list) and puts the record stream and the bits behind it
// into the save's tail. The dungeon's maps must be whole (one body each,
// not shared). Returns what a decoder reads.
ReadStream write_record_stream(SaveBuilder& save, const RecordStreamSpec& spec);

// The dungeon's map information as the dungeon codec reports it: per map its
// tiles, width, height and the offset of its body.
struct BuiltMapInfo {
    std::vector<std::uint8_t> tiles;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t map_offset = 0;
};
std::vector<BuiltMapInfo> map_info_of(const DungeonBuilder& dungeon);

// A save of the release with a record stream that uses every part: doors,
// pits, trick walls and teleporter pairs (on one map and across maps), fixed
// records with actuator values, creatures with possessions (possessed
// missiles), chests of both parities with contents and money boxes, missiles
// with projectiles, clouds with and without values, inventories, the cursor,
// timer links and postfix entries.
struct StreamSave {
    SaveBuilder save;
    RecordStreamSpec spec;
    ReadStream read;
};
StreamSave sample_stream_save(Release release, std::uint32_t seed);

// For benchmarks: 60 maps of 32 x 32 tiles (as many as 16-bit map offsets
// allow), objects on one tile in fifty.
StreamSave large_stream_save(Release release);

// The bytes of a graphics archive with the stream's object-class masks:
// an entry (20, k, 5, 64) for every money-box bit k, and for every species
// the inline form (15, i, 11, 5) 0 (an alternate form) or 13 (not one), so
// that the species mask is the stream's or, without one, the odd species.
std::vector<std::uint8_t> archive_for(const RecordStreamSpec& spec);

// A chest chain nested `levels` deep (a chest of class 0 holding the next),
// as the appended objects of a tile.
CodedObject nested_chests(std::size_t levels, Release release);

// A record of the type in the release's byte order, its words from `seed`.
std::vector<std::uint8_t> record_bytes(std::uint8_t type, std::uint32_t seed, Release release);

} // namespace vek_fixtures
