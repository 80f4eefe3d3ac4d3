/*
 * Builds the bit-coded record stream that ends a save fixture, and the `ReadStream` a reader must
 * recover from it. `place_objects` first links every listed tile's stored records into the
 * dungeon's record tables and object list. One `BitSink` is then filled in a fixed order: champion
 * inventory slots, the cursor, timer links, then every tile of every map column by column, then
 * one value per queued chest or missile, then trailing filler. `ChainWriter` carries nesting state
 * across all chains, and its queue decides how many postfix values follow the tiles. `Generator`
 * draws random specs from a seed, and both public sample builders go through `build_stream_save`.
 */
#include "support/record_stream_builder.h"

#include "support/graphics_builder.h"

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace vek_fixtures {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ends each tile's linked stored list, and stands in the object list for a flagged tile that has
// no listed records.
constexpr std::uint16_t end_marker = 0xFFFE;

// The body masks by type for little-endian records: the retail table, and
// the three rows in which the beta table differs.
const std::array<Bytes, 16> retail_masks = {
    Bytes{0x00, 0x00, 0x00, 0x3E},
    Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    Bytes{0x00, 0x00, 0x01, 0x00},
    Bytes{0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00},
    Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x07},
    Bytes{0x00, 0x00, 0xFF, 0x3D},
    Bytes{0x00, 0x00, 0xFF, 0x1F},
    Bytes{0x00, 0x00, 0xFF, 0xFF},
    Bytes{0x00, 0x00, 0xFF, 0xFF},
    Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x04},
    Bytes{0x00, 0x00, 0xFF, 0xC0},
    Bytes{},
    Bytes{},
    Bytes{},
    Bytes{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x03},
    Bytes{0x00, 0x00, 0xFF, 0xFF},
};
const Bytes beta_door_mask = {0x00, 0x00, 0x00, 0x1E};
const Bytes beta_scroll_mask = {0x00, 0x00, 0xFF, 0x03};
const Bytes beta_chest_mask = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00};
const Bytes creature_mask_1 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x3F,
                               0xFF, 0x07, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0x07};
const Bytes odd_chest_mask = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0xFF, 0xFF};
const Bytes moneybox_misc_mask = {0x00, 0x00, 0x7F, 0xFF};
// The missile masks are given in both byte orders.
const Bytes missile_free_le = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x03};
const Bytes missile_free_be = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0xFF};
const Bytes missile_held_le = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00};
const Bytes missile_held_be = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01};

// Body size in bytes per record type. The zero entries (types 11 to 13) make `record_bytes` return
// an empty body.
const std::array<std::size_t, 16> sizes = {4, 6, 4, 8, 16, 4, 4, 4, 4, 8, 4, 0, 0, 0, 8, 4};

// A little-endian mask in the save's order: each 16-bit field's bytes
// swapped; a creature's two single bytes (4 and 5) stay.
Bytes in_order(Bytes mask, std::uint8_t type, bool big) {
    // Loops while a full pair remains, so an odd last byte is never swapped. Example:
    // {00,00,00,3E} in big order becomes {00,00,3E,00}.
    if (!big) return mask;
    for (std::size_t i = 0; i + 1 < mask.size(); i += 2) {
        if (type == 4 && i == 4) continue;
        std::swap(mask[i], mask[i + 1]);
    }
    return mask;
}

Bytes table_mask(std::uint8_t type, bool beta, bool big) {
    // `at` throws for a type above 15. Beta rows replace the retail row only for types 0, 7 and 9,
    // and the result is reordered afterwards, so the beta constants are also given little-endian.
    Bytes mask = retail_masks.at(type);
    if (beta && type == 0) mask = beta_door_mask;
    if (beta && type == 7) mask = beta_scroll_mask;
    if (beta && type == 9) mask = beta_chest_mask;
    return in_order(std::move(mask), type, big);
}

Bytes and_mask(const Bytes& record, const Bytes& mask) {
    // The result always has the mask's length. Record bytes past the record's end count as 0, so a
    // short record yields zero bytes there instead of reading out of range.
    Bytes out(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        out[i] = static_cast<std::uint8_t>((i < record.size() ? record[i] : 0) & mask[i]);
    return out;
}

std::uint16_t word_at(const Bytes& b, std::size_t at, bool big) {
    // Reads the 16-bit word at byte `at` in the save's order. The caller must supply at least at +
    // 2 bytes.
    return static_cast<std::uint16_t>(big ? (b[at] << 8) | b[at + 1] : (b[at + 1] << 8) | b[at]);
}

Bytes bytes_of(const BuiltRecord& record, bool big) {
    Bytes out;
    record.append(out, big ? Order::Big : Order::Little);
    return out;
}

// The low 7 bits of an actuator's type byte (the low byte of its second word).
std::uint8_t actuator_type_of(const BuiltRecord& r) {
    return static_cast<std::uint8_t>(r.fields.at(1).value & 0x7F);
}

// Only category-3 records whose actuator type is in this list carry an extra 9-bit value in the
// tile part. Other actuator types, such as 28 used by the generator, code none.
bool codes_actuator_value(const BuiltRecord& r) {
    if (r.category != 3) return false;
    switch (actuator_type_of(r)) {
    case 27:
    case 29:
    case 39:
    case 44:
    case 45:
    case 48:
    case 50:
    case 65:
        return true;
    default:
        return false;
    }
}

// Writes chains the way the game stores them and notes what is read back.
class ChainWriter {
public:
    ChainWriter(BitSink& out, bool big, bool beta, const RecordStreamSpec& spec)
        : out_(out), big_(big), beta_(beta), spec_(spec) {}

    // Each object is preceded by a 1 bit. The closing 0 bit is written after a real chain, or
    // after an empty single slot, but not after a single slot that holds its one object. A
    // projectile cloud ends the chain with no closing bit and must be the last object.
    std::vector<ReadRecord> chain(const std::vector<CodedObject>& objects, bool offsets, bool as_chain) {
        std::vector<ReadRecord> read;
        for (const CodedObject& o : objects) {
            if (!as_chain && !read.empty())
                throw std::invalid_argument("a single-record chain holds one object");
            out_.bit(true);
            bool ends = false;
            read.push_back(object(o, offsets, ends));
            if (ends) {
                if (&o != &objects.back()) throw std::invalid_argument("objects behind a terminating cloud");
                return read;
            }
        }
        if (objects.empty() || as_chain) out_.bit(false);
        return read;
    }

    // Wraps an optional object into a chain of at most one object with no index offsets. An empty
    // slot therefore codes a single 0 bit.
    std::optional<ReadRecord> single(const std::optional<CodedObject>& o) {
        std::vector<CodedObject> list;
        if (o) list.push_back(*o);
        auto read = chain(list, false, false);
        if (read.empty()) return std::nullopt;
        return read.front();
    }

    // Types 9 and 14 queued, in order.
    const std::vector<std::uint8_t>& queued() const { return queued_; }

private:
    // The record must already be exactly the mask's size. The expected data is the record ANDed
    // with the mask, which is what a reader is meant to get back.
    void body(const CodedObject& o, const Bytes& mask, ReadRecord& r) {
        if (o.record.size() != mask.size()) throw std::invalid_argument("record of the wrong size");
        out_.masked(o.record.data(), mask.data(), mask.size());
        r.data = and_mask(o.record, mask);
    }

    bool species_bit(std::uint8_t species) const {
        // With a species mask, species s uses bit s % 8 of byte s / 8 of the 16-byte mask. Without
        // one, odd species take the bit. `archive_for` uses the same rule, so the two must change
        // together.
        if (spec_.species_mask) return (((*spec_.species_mask)[species / 8] >> (species % 8)) & 1) != 0;
        return (species & 1) != 0;
    }

    bool is_moneybox(const Bytes& masked_body) const {
        // Takes the word at bytes 4–5 of the masked chest body. The chest counts as a money box
        // when bits 1 and 2 are clear and `moneybox_mask` has the bit chosen by the word's top
        // three bits. Example: a = 0x4000 gives a >> 13 = 2, so bit 2 must be set.
        const std::uint16_t a = word_at(masked_body, 4, big_);
        return (a & 6) == 0 && ((spec_.moneybox_mask >> (a >> 13)) & 1) != 0;
    }

    ReadRecord object(const CodedObject& o, bool offsets, bool& ends) {
        ReadRecord r;
        r.rec_type = o.type;
        // Creatures never carry a 2-bit index offset, even in a chain that uses offsets.
        out_.bits(o.type, 4);
        if (offsets && o.type != 4) {
            out_.bits(o.index_offset, 2);
            r.index_offset = o.index_offset;
        }
        // Inside a missile's projectile chain, a type-15 object is a terminator. It codes 7 bits
        // and no body, and reads back as 0xFF80 plus those bits, so termination 5 reads 0xFF85.
        if (o.type == 15 && in_projectile_) {
            out_.bits(o.termination, 7);
            r.termination_value = static_cast<std::uint16_t>(0xFF80 + (o.termination & 0x7F));
            ends = true;
            return r;
        }
        switch (o.type) {
        case 4: {
            out_.bits(o.species, 7);
            r.ai_spec_flags = o.species;
            const bool b = species_bit(o.species);
            // The species bit picks between the alternate creature mask and the table mask. It
            // also decides whether the creature's possessions carry index offsets.
            body(o, b ? in_order(creature_mask_1, 4, big_) : table_mask(4, beta_, big_), r);
            // The flag is restored rather than cleared, so a creature nested in a possession
            // context returns its caller to that context.
            const bool was = in_possessions_;
            in_possessions_ = true;
            r.sub_records = chain(o.inner, b, true);
            in_possessions_ = was;
            break;
        }
        case 9: {
            out_.bits(o.chest_class, 2);
            r.chest_class = o.chest_class;
            // An odd chest class codes its own mask and one extra bit, and never a contents chain;
            // its `inner` is ignored. When the extra bit is set, a postfix value is queued.
            if ((o.chest_class & 1) != 0) {
                body(o, in_order(odd_chest_mask, 9, big_), r);
                out_.bit(o.chest_extra);
                r.chest_extra_flag = o.chest_extra;
                if (o.chest_extra) queued_.push_back(9);
                break;
            }
            body(o, table_mask(9, beta_, big_), r);
            const bool was = moneybox_;
            // The money-box test reads the masked body just stored. It applies only to this
            // chest's contents and is restored afterwards for the enclosing chest.
            moneybox_ = is_moneybox(r.data);
            r.sub_records = chain(o.inner, false, true);
            moneybox_ = was;
            break;
        }
        case 10:
            // A misc item inside a money-box chest uses the narrower money-box mask, otherwise the
            // table mask.
            body(o, moneybox_ ? in_order(moneybox_misc_mask, 10, big_) : table_mask(10, beta_, big_), r);
            break;
        case 11:
        case 12:
        case 13:
            break;
        case 14:
            // A missile inside possessions uses the held mask, queues a postfix value and codes no
            // projectile chain.
            if (in_possessions_) {
                body(o, big_ ? missile_held_be : missile_held_le, r);
                queued_.push_back(14);
                break;
            }
            body(o, big_ ? missile_free_be : missile_free_le, r);
            // A free missile's projectile is a single-object chain. The flag makes a type-15
            // object inside it code as a terminator, and it is cleared afterwards, not restored.
            in_projectile_ = true;
            r.sub_records = chain(o.inner, false, false);
            in_projectile_ = false;
            break;
        case 15:
            body(o, table_mask(15, beta_, big_), r);
            out_.bit(o.cloud_value.has_value());
            if (o.cloud_value) {
                // The 10-bit value is split by order. Little-endian codes the low 8 bits, then the
                // top 2; big-endian codes the top 8, then the low 2. Example: v = 0x2C5 codes 0xC5
                // and 2 little-endian, or 0xB1 and 1 big-endian.
                const unsigned v = *o.cloud_value & 0x3FFu;
                out_.bits(big_ ? v >> 2 : v & 0xFF, 8);
                out_.bits(big_ ? v & 3 : v >> 8, 2);
                r.cloud_index = static_cast<std::uint16_t>(v);
            }
            break;
        default:
            body(o, table_mask(o.type, beta_, big_), r);
            break;
        }
        return r;
    }

    BitSink& out_;
    bool big_;
    bool beta_;
    const RecordStreamSpec& spec_;
    // Nesting state that is shared by every chain this writer codes, so the order of calls
    // matters.
    bool in_possessions_ = false;
    bool in_projectile_ = false;
    bool moneybox_ = false;
    // One entry per postfix value that `write_record_stream` must code after the tiles, in coding
    // order across all chains.
    std::vector<std::uint8_t> queued_;
};

using TileKey = std::tuple<std::size_t, std::size_t, std::size_t>;

// The dungeon as the tile part of the stream sees it.
class World {
public:
    // Indexes spec tiles by (map, x, y). A repeated key keeps the last entry.
    World(const SaveBuilder& save, const RecordStreamSpec& spec) : save_(save), spec_(spec) {
        for (std::size_t i = 0; i < spec.tiles.size(); ++i) {
            const StreamTile& t = spec.tiles[i];
            by_tile_[{t.map, t.x, t.y}] = i;
        }
    }

    const StreamTile* tile(std::size_t map, std::size_t x, std::size_t y) const {
        const auto it = by_tile_.find({map, x, y});
        return it == by_tile_.end() ? nullptr : &spec_.tiles[it->second];
    }

    std::optional<std::uint8_t> tile_byte(std::size_t map, std::size_t x, std::size_t y) const {
        if (map >= maps().size()) return std::nullopt;
        const BuiltMap& m = maps()[map];
        if (x >= m.width() || y >= m.height()) return std::nullopt;
        // Tiles are stored column by column, so tile (x, y) is at x * height + y; for example (1,
        // 0) on a 3-high map is index 3.
        return m.tiles.at(x * m.height() + y);
    }

    // A teleporter tile whose stored list holds an actuator of type 39.
    bool is_detail(std::size_t map, std::size_t x, std::size_t y) const {
        const auto byte = tile_byte(map, x, y);
        // The tile type is the top 3 bits of the byte, and bit 0x10 marks a tile with stored
        // objects. Both are needed before the stored list is searched.
        if (!byte || (*byte >> 5) != 5 || (*byte & 0x10) == 0) return false;
        const StreamTile* t = tile(map, x, y);
        if (t == nullptr) return false;
        for (const BuiltRecord& r : t->stored) {
            if (r.category == 3 && actuator_type_of(r) == 39) return true;
        }
        return false;
    }

    std::optional<std::tuple<std::size_t, std::size_t, std::size_t>>
    destination(std::size_t map, std::size_t x, std::size_t y) const {
        // Both ends must be such tiles: the head's destination is checked the same way, so a
        // one-sided teleporter gives no destination.
        if (!is_detail(map, x, y)) return std::nullopt;
        const BuiltRecord& head = tile(map, x, y)->stored.front();
        switch (head.category) {
        case 1:
        case 3:
        case 4:
        case 9:
        case 14:
            break;
        default:
            return std::nullopt;
        }
        // The destination comes from the head record's bytes in the save's order. x is the low 5
        // bits and y the next 5 bits of the word at offset 2; the map is the high byte of the word
        // at offset 4. Example: w = 0x0043 gives x = 3, y = 2.
        const Bytes b = bytes_of(head, big());
        const std::uint16_t w = word_at(b, 2, big());
        const std::size_t dmap = big() ? b[4] : b[5];
        const std::size_t dx = w & 0x1F;
        const std::size_t dy = (w >> 5) & 0x1F;
        if (!is_detail(dmap, dx, dy)) return std::nullopt;
        return std::tuple{dmap, dx, dy};
    }

    std::vector<const BuiltRecord*> leading_run(std::size_t map, std::size_t x, std::size_t y) const {
        std::vector<const BuiltRecord*> out;
        const auto byte = tile_byte(map, x, y);
        const StreamTile* t = tile(map, x, y);
        if (!byte || (*byte & 0x10) == 0 || t == nullptr) return out;
        // Collects stored records up to the first one of category above 3. A list that starts with
        // such a record gives an empty run.
        for (const BuiltRecord& r : t->stored) {
            if (r.category > 3) break;
            out.push_back(&r);
        }
        return out;
    }

    const std::vector<BuiltMap>& maps() const { return save_.dungeon.maps; }
    // Only the Mac retail release uses big-endian order.
    bool big() const { return save_.release == Release::MacRetail; }

private:
    const SaveBuilder& save_;
    const RecordStreamSpec& spec_;
    std::map<TileKey, std::size_t> by_tile_;
};

// Adds the stored records of every tile the stream lists, linked, and the object list.
void place_objects(SaveBuilder& save, const RecordStreamSpec& spec) {
    // Maps each tile to the id of its first stored record, for the object list.
    std::map<TileKey, std::uint16_t> heads;
    for (const StreamTile& t : spec.tiles) {
        BuiltMap& m = save.dungeon.maps.at(t.map);
        if (t.stored.empty()) continue;
        // Flags the tile as holding stored objects; `World` later relies on this bit.
        m.tiles.at(std::size_t{t.x} * m.height() + t.y) |= 0x10;
        std::vector<std::uint16_t> ids;
        for (const BuiltRecord& r : t.stored) {
            const std::size_t index = save.dungeon.records[r.category].size();
            if (index > 1023) throw std::invalid_argument("more than 1024 records of a category");
            // An id packs index % 4 into bits 14–15, the category into bits 10–13 and the index
            // into bits 0–9. Example: category 3, index 5 gives 0x4C05. This is why more than 1024
            // records of one category are refused.
            ids.push_back(
                static_cast<std::uint16_t>((index % 4) << 14 | std::size_t{r.category} << 10 | index));
            save.dungeon.records[r.category].push_back(r);
        }
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const std::uint16_t next = k + 1 < ids.size() ? ids[k + 1] : end_marker;
            // Each record's first field links to the next record on the tile, and the last links
            // to `end_marker`. The record is found again through the id's low 10 bits.
            save.dungeon.records[t.stored[k].category][ids[k] & 0x3FF].fields.at(0).value = next;
        }
        heads[{t.map, t.x, t.y}] = ids.front();
    }
    std::vector<std::uint16_t> list;
    for (std::size_t mi = 0; mi < save.dungeon.maps.size(); ++mi) {
        const BuiltMap& m = save.dungeon.maps[mi];
        // The object list follows the same column order as the tile scan: one entry per flagged
        // tile, whether or not the spec lists it.
        for (std::size_t x = 0; x < m.width(); ++x) {
            for (std::size_t y = 0; y < m.height(); ++y) {
                if ((m.tiles.at(x * m.height() + y) & 0x10) == 0) continue;
                const auto it = heads.find({mi, x, y});
                list.push_back(it == heads.end() ? end_marker : it->second);
            }
        }
    }
    save.dungeon.object_list = list;
    save.dungeon.columns.reset();
}

// A per-type mask for the tile's floor bits, or none when the type codes no floor bits. Type 5
// codes them only when the tile is not part of a teleporter pair.
std::optional<std::uint8_t> floor_mask(std::uint8_t type, bool paired) {
    switch (type) {
    case 2:
        return 0x08;
    case 4:
        return 0x07;
    case 5:
        if (paired) return std::nullopt;
        return 0x08;
    case 6:
        return 0x04;
    default:
        return std::nullopt;
    }
}

ReadTile write_tile(BitSink& out, ChainWriter& chains, const World& world, std::size_t m, std::size_t x,
                    std::size_t y, bool beta) {
    ReadTile read{m, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), {}, true, {}, {}};
    // Dereferenced without a check, because callers pass only in-range coordinates.
    const std::uint8_t byte = *world.tile_byte(m, x, y);
    const auto type = static_cast<std::uint8_t>(byte >> 5);
    const auto dest = type == 5 ? world.destination(m, x, y) : std::nullopt;
    const StreamTile* spec = world.tile(m, x, y);
    if (const auto mask = floor_mask(type, dest.has_value())) {
        const std::uint8_t bits = spec != nullptr ? spec->floor_bits : 0;
        out.masked(&bits, &*mask, 1);
        read.floor_bits = static_cast<std::uint8_t>(bits & *mask);
    }
    if (dest) {
        const auto [dm, dx, dy] = *dest;
        // The partner codes the chain, so this tile codes none. That holds when the partner lies
        // on an earlier map, or, in beta, on the same map earlier in column order. Example: in
        // beta, (0,1,1) pairs with (0,0,0) and reads no chain, while in retail both do.
        if (dm < m || (beta && dm == m && (dx < x || (dx == x && dy < y)))) {
            read.reads_chain = false;
            return read;
        }
    }
    auto fixed = world.leading_run(m, x, y);
    // In beta, the first tile of a pair also codes the partner's leading fixed records, after its
    // own.
    if (beta && dest) {
        const auto [dm, dx, dy] = *dest;
        for (const BuiltRecord* r : world.leading_run(dm, dx, dy))
            fixed.push_back(r);
    }
    std::size_t values = 0;
    for (std::size_t k = 0; k < fixed.size(); ++k) {
        const BuiltRecord& r = *fixed[k];
        ReadFixed f;
        f.category = r.category;
        // Category-1 records give a `ReadFixed` entry but code no bits.
        if (r.category != 1) {
            if (codes_actuator_value(r)) {
                // Actuator values are used in order, one per coding actuator across the combined
                // run, and default to 0 when the spec runs out.
                const std::uint16_t v = spec != nullptr && values < spec->actuator_values.size()
                                            ? spec->actuator_values[values]
                                            : 0;
                ++values;
                const unsigned value = v & 0x1FFu;
                // The 9-bit value is split by order. Little-endian codes the low 8 bits, then bit
                // 8; big-endian codes the top 8, then bit 0. Example: 0x1A3 codes 0xA3 and 1
                // little-endian, or 0xD1 and 1 big-endian.
                out.bits(world.big() ? value >> 1 : value & 0xFF, 8);
                out.bit(((world.big() ? value : value >> 8) & 1) != 0);
                f.actuator_extra = static_cast<std::uint16_t>(value);
            }
            // A spec body overrides the stored record's own bytes for the k-th fixed record,
            // partner records included.
            const Bytes body = spec != nullptr && k < spec->fixed_bodies.size() ? spec->fixed_bodies[k]
                                                                                : bytes_of(r, world.big());
            const Bytes mask = table_mask(r.category, beta, world.big());
            out.masked(body.data(), mask.data(), mask.size());
            f.body = and_mask(body, mask);
        }
        read.fixed.push_back(std::move(f));
    }
    // Every chain-reading tile ends with an appended chain that uses index offsets. A tile without
    // a spec entry codes an empty chain, that is, one 0 bit.
    read.appended = chains.chain(spec != nullptr ? spec->appended : std::vector<CodedObject>{}, true, true);
    return read;
}

} // namespace

ReadStream write_record_stream(SaveBuilder& save, const RecordStreamSpec& spec) {
    // Must run first: it sets the 0x10 tile flags and record links that `World` and the tile part
    // read.
    place_objects(save, spec);
    const bool big = save.release == Release::MacRetail;
    const bool beta = save.release == Release::DosBeta;
    if (spec.inventory.size() != save.champions.size())
        throw std::invalid_argument("one inventory per champion");

    BitSink out;
    ChainWriter chains(out, big, beta, spec);
    ReadStream read;
    for (const auto& slots : spec.inventory) {
        if (slots.size() != 30) throw std::invalid_argument("30 inventory slots per champion");
        auto& read_slots = read.inventory.emplace_back();
        for (const auto& slot : slots)
            read_slots.push_back(chains.single(slot));
    }
    read.cursor = chains.single(spec.cursor);
    std::size_t link = 0;
    // Only timers of type 60 or 61 take a link slot, each in timer order. Missing spec entries
    // code as empty slots.
    for (std::size_t i = 0; i < save.timers.size(); ++i) {
        if (save.timers[i].ttype != 60 && save.timers[i].ttype != 61) continue;
        const auto& object = link < spec.links.size() ? spec.links[link] : std::nullopt;
        ++link;
        read.links.emplace_back(i, chains.single(object));
    }
    // `World` is built only after every champion, cursor and link chain has been coded, because
    // the tile part must follow them in the stream.
    const World world(save, spec);
    for (std::size_t m = 0; m < world.maps().size(); ++m) {
        const BuiltMap& map = world.maps()[m];
        for (std::size_t x = 0; x < map.width(); ++x) {
            for (std::size_t y = 0; y < map.height(); ++y)
                read.tiles.push_back(write_tile(out, chains, world, m, x, y, beta));
        }
    }
    // One 10-bit value per queued chest or missile, split as for cloud values. Values past the
    // spec's list code as 0.
    for (std::size_t i = 0; i < chains.queued().size(); ++i) {
        const unsigned v = (i < spec.postfix_values.size() ? spec.postfix_values[i] : 0) & 0x3FFu;
        out.bits(big ? v >> 2 : v & 0xFF, 8);
        out.bits(big ? v & 3 : v >> 8, 2);
        read.postfix.emplace_back(chains.queued()[i], static_cast<std::uint16_t>(v));
    }
    // The expected end is the header's bit count plus everything coded so far, before the trailing
    // filler below.
    read.end_bit = head_bits(save.release, save.champions.size(), save.timers.size()) + out.count();
    for (const std::uint8_t b : spec.after)
        out.bits(b, 8);
    // Pads with 0 to 7 bits taken from 0x5A, so the stream can end mid-byte.
    out.bits(0x5A, spec.after_extra_bits % 8);

    const std::size_t total = out.count();
    Bytes bytes = out.finish();
    // Whole bytes become the tail. A final partial byte is kept apart with its bit count, and is 0
    // with count 0 when the stream ends on a byte boundary.
    save.tail_extra_bits = static_cast<unsigned>(total % 8);
    save.tail_extra = total % 8 == 0 ? 0 : bytes.back();
    if (total % 8 != 0) bytes.pop_back();
    save.tail = std::move(bytes);
    return read;
}

std::vector<BuiltMapInfo> map_info_of(const DungeonBuilder& dungeon) {
    std::vector<std::uint16_t> offsets;
    // `tile_block` fills one offset per map, and `at` throws if it fills fewer.
    dungeon.tile_block(&offsets);
    std::vector<BuiltMapInfo> out;
    for (std::size_t i = 0; i < dungeon.maps.size(); ++i) {
        const BuiltMap& m = dungeon.maps[i];
        out.push_back({m.tiles, static_cast<std::uint16_t>(m.width()), static_cast<std::uint16_t>(m.height()),
                       offsets.at(i)});
    }
    return out;
}

std::vector<std::uint8_t> record_bytes(std::uint8_t type, std::uint32_t seed, Release release) {
    // Types whose size is 0 have no body and give an empty vector. Other types give the
    // `record_of` record for this seed, in the release's byte order.
    if (sizes.at(type) == 0) return {};
    Bytes out;
    record_of(type, seed).append(out, order_of(release));
    return out;
}

std::vector<std::uint8_t> archive_for(const RecordStreamSpec& spec) {
    graphics::ArchiveBuilder a;
    // One archive entry per set bit of `moneybox_mask`, matching the eight values that a chest
    // word's top three bits can select.
    for (std::uint8_t k = 0; k < 8; ++k) {
        if ((spec.moneybox_mask >> k & 1) != 0) a.add(20, k, 5, 64, {1, 2, 3});
    }
    for (unsigned i = 0; i < 128; ++i) {
        // Must pick the same species as `ChainWriter::species_bit` does, or the archive and the
        // coded creature masks disagree.
        const bool alternate =
            spec.species_mask ? ((*spec.species_mask)[i / 8] >> (i % 8) & 1) != 0 : (i & 1) != 0;
        a.add_inline(15, static_cast<std::uint8_t>(i), 11, 5, alternate ? 0 : 13);
    }
    return a.build();
}

CodedObject nested_chests(std::size_t levels, Release release) {
    CodedObject top;
    CodedObject* at = &top;
    // Each level's `inner` gets exactly one element, so `at` is never left pointing into a vector
    // that grows again. Zero levels return a default object. Chest class 0 is even, so every level
    // codes a contents chain.
    for (std::size_t i = 0; i < levels; ++i) {
        at->type = 9;
        at->record = record_bytes(9, static_cast<std::uint32_t>(i), release);
        at->index_offset = static_cast<std::uint8_t>(i % 4);
        at->chest_class = 0;
        if (i + 1 < levels) at = &at->inner.emplace_back();
    }
    return top;
}

// ---- generated saves ------------------------------------------------------------

namespace {

class Generator {
public:
    // Equal seeds give equal sequences, so a fixture is rebuilt exactly from its release and seed.
    Generator(Release release, std::uint32_t seed) : release_(release), rng_(seed * 2246822519u + 7) {}

    std::uint32_t next() { return static_cast<std::uint32_t>(rng_()); }
    bool chance(unsigned percent) { return next() % 100 < percent; }
    std::uint8_t pick(std::initializer_list<std::uint8_t> from) {
        // A value listed twice is drawn twice as often; for example, 14 has 2 chances in 9 in
        // possessions.
        return *(from.begin() + next() % from.size());
    }

    CodedObject item(std::uint8_t type) {
        CodedObject o;
        o.type = type;
        o.record = record_bytes(type, next(), release_);
        o.index_offset = static_cast<std::uint8_t>(next() % 4);
        return o;
    }

    // An object for a chain of the given context; `depth` limits nesting.
    CodedObject object(bool possessed, unsigned depth) {
        // Creatures are drawn only outside possessions, where two entries make them more likely.
        const std::uint8_t type = possessed ? pick({5, 6, 7, 8, 9, 10, 14, 14, 15})
                                            : pick({4, 4, 5, 6, 7, 8, 9, 9, 10, 11, 14, 15});
        CodedObject o = item(type);
        switch (type) {
        case 4:
            o.species = static_cast<std::uint8_t>(next() % 128);
            if (depth > 0) o.inner = list(true, depth - 1, 3);
            break;
        case 9:
            o.chest_class = static_cast<std::uint8_t>(next() % 4);
            o.chest_extra = chance(50);
            // Only an even chest class gets contents, because `ChainWriter` codes no contents
            // chain for an odd class.
            if ((o.chest_class & 1) == 0 && depth > 0) o.inner = contents(depth - 1);
            break;
        case 14:
            // Only a free missile gets a projectile chain; a missile in possessions codes none.
            if (!possessed) o.inner = projectile();
            break;
        case 15:
            if (chance(60)) o.cloud_value = static_cast<std::uint16_t>(next() % 1024);
            break;
        default:
            break;
        }
        return o;
    }

    std::vector<CodedObject> list(bool possessed, unsigned depth, unsigned most) {
        std::vector<CodedObject> out;
        // Draws between 0 and `most` objects, so an empty chain is possible.
        const unsigned n = next() % (most + 1);
        for (unsigned i = 0; i < n; ++i)
            out.push_back(object(possessed, depth));
        return out;
    }

    // A chest's contents: loose items, misc often (they change mask in a money box).
    std::vector<CodedObject> contents(unsigned depth) {
        std::vector<CodedObject> out;
        const unsigned n = next() % 4;
        for (unsigned i = 0; i < n; ++i) {
            const std::uint8_t type = pick({5, 6, 10, 10, 10, 9});
            CodedObject o = item(type);
            if (type == 9) {
                o.chest_class = static_cast<std::uint8_t>(next() % 4);
                o.chest_extra = chance(50);
                if ((o.chest_class & 1) == 0 && depth > 0) o.inner = contents(depth - 1);
            }
            out.push_back(std::move(o));
        }
        return out;
    }

    // A missile's projectile: nothing, a loose item or a cloud that ends the chain.
    std::vector<CodedObject> projectile() {
        // Returns nothing for 0, a terminating cloud for 1, and a loose item for 2 or 3. The cloud
        // gets no record because a terminator codes no body.
        switch (next() % 4) {
        case 0:
            return {};
        case 1: {
            CodedObject cloud;
            cloud.type = 15;
            cloud.termination = static_cast<std::uint8_t>(next() % 128);
            cloud.index_offset = static_cast<std::uint8_t>(next() % 4);
            return {cloud};
        }
        default:
            return {item(pick({5, 7, 8, 10}))};
        }
    }

    std::optional<CodedObject> held() {
        if (!chance(40)) return std::nullopt;
        CodedObject o = object(false, 1);
        // A held missile is coded outside possessions and so codes a projectile chain. Clearing it
        // leaves only the chain's closing bit.
        if (o.type == 14) o.inner.clear();
        return o;
    }

    // A stored record of the category whose first word the writer sets.
    BuiltRecord stored(std::uint8_t category) { return record_of(category, next()); }

    BuiltRecord actuator_of_type(std::uint8_t type) {
        BuiltRecord r = record_of(3, next());
        // Keeps the upper 9 bits of the second field and sets the low 7 to the type, which is what
        // `actuator_type_of` reads back.
        r.fields[1].value = static_cast<std::uint16_t>((r.fields[1].value & 0xFF80) | type);
        return r;
    }

    Release release() const { return release_; }

private:
    Release release_;
    std::mt19937 rng_;
};

std::uint8_t tile_of_type(std::uint8_t type, std::uint32_t low) {
    // The type goes in the top 3 bits and the low 4 bits are random. Bit 0x10 stays clear, so only
    // `place_objects` flags tiles.
    return static_cast<std::uint8_t>(unsigned{type} << 5 | (low & 0x0Fu));
}

// A tile with a stored list drawn from a few shapes and appended objects.
StreamTile random_tile(Generator& g, std::size_t map, std::size_t x, std::size_t y) {
    StreamTile t;
    t.map = map;
    t.x = static_cast<std::uint8_t>(x);
    t.y = static_cast<std::uint8_t>(y);
    t.floor_bits = static_cast<std::uint8_t>(g.next());
    // Shapes 0 to 4 cover an all-coded run, a run that mixes in category 5, an actuator that may
    // or may not code a value, and runs cut by category 9 or started by category 10. Shape 5
    // leaves the tile with no stored list.
    switch (g.next() % 6) {
    case 0:
        t.stored = {g.stored(0)};
        break;
    case 1:
        t.stored = {g.stored(0), g.stored(5), g.stored(3)};
        break;
    case 2:
        t.stored = {g.stored(2), g.actuator_of_type(g.pick({27, 28, 29, 44, 65}))};
        break;
    case 3:
        t.stored = {g.stored(1), g.stored(3), g.stored(9)};
        break;
    case 4:
        t.stored = {g.stored(10), g.stored(0)};
        break;
    default:
        break;
    }
    for (std::size_t k = 0; k < t.stored.size(); ++k) {
        // One body and one actuator value per stored record, so every fixed record and every
        // coding actuator finds its own entry.
        t.fixed_bodies.push_back(record_bytes(t.stored[k].category, g.next(), g.release()));
        t.actuator_values.push_back(static_cast<std::uint16_t>(g.next() % 512));
    }
    t.appended = g.list(false, 2, 3);
    return t;
}

// Two teleporter tiles that lead to each other: each stored list a
// teleporter naming the other tile, then an actuator of type 39.
void teleporter_pair(Generator& g, SaveBuilder& save, RecordStreamSpec& spec, std::size_t m1, std::size_t x1,
                     std::size_t y1, std::size_t m2, std::size_t x2, std::size_t y2) {
    const auto place = [&](std::size_t m, std::size_t x, std::size_t y, std::size_t dm, std::size_t dx,
                           std::size_t dy) {
        BuiltMap& map = save.dungeon.maps[m];
        map.tiles[x * map.height() + y] = tile_of_type(5, g.next());
        StreamTile t;
        t.map = m;
        t.x = static_cast<std::uint8_t>(x);
        t.y = static_cast<std::uint8_t>(y);
        // dx fills the low 5 bits and dy the next 5 bits of the second argument, with random bits
        // above. dm goes in the third argument's high byte. This is the layout
        // `World::destination` decodes, followed by the type-39 actuator that marks the tile.
        t.stored = {teleporter(0, static_cast<std::uint16_t>((g.next() & 0xFC00) | dy << 5 | dx),
                               static_cast<std::uint16_t>(dm << 8 | (g.next() & 0xFF))),
                    g.actuator_of_type(39), g.stored(2)};
        t.actuator_values = {static_cast<std::uint16_t>(g.next() % 512)};
        t.appended = g.list(false, 1, 2);
        spec.tiles.push_back(std::move(t));
    };
    place(m1, x1, y1, m2, x2, y2);
    place(m2, x2, y2, m1, x1, y1);
}

StreamSave build_stream_save(Release release, std::uint32_t seed, std::size_t n_maps, std::size_t side,
                             unsigned tile_percent) {
    Generator g(release, seed);
    StreamSave out{sample_save(release, seed), {}, {}};
    SaveBuilder& save = out.save;
    RecordStreamSpec& spec = out.spec;
    save.dungeon = DungeonBuilder{};
    for (std::size_t i = 0; i < n_maps; ++i) {
        const std::size_t w = side != 0 ? side : 2 + g.next() % 6;
        const std::size_t h = side != 0 ? side : 2 + g.next() % 6;
        std::vector<std::uint8_t> tiles(w * h);
        for (auto& t : tiles)
            t = tile_of_type(g.pick({0, 1, 1, 1, 2, 3, 4, 6, 7, 5}), g.next());
        save.dungeon.add(make_map(w, h, tiles, static_cast<std::uint8_t>(i)));
    }
    // A pair on map 0 and one across the first two maps; in beta saves the
    // first tile of a pair codes its partner's fixed records as well.
    teleporter_pair(g, save, spec, 0, 0, 0, 0, 1, 1);
    // Maps are at least 2×2, so every coordinate used here exists. The cross-map pair's tile on
    // map 1 never reads a chain in any release, because its partner lies on an earlier map.
    if (n_maps > 1) teleporter_pair(g, save, spec, 0, 1, 0, 1, 0, 1);
    for (std::size_t m = 0; m < n_maps; ++m) {
        const BuiltMap& map = save.dungeon.maps[m];
        for (std::size_t x = 0; x < map.width(); ++x) {
            for (std::size_t y = 0; y < map.height(); ++y) {
                // Teleporter tiles already have spec entries and must not get a second one.
                const bool taken =
                    std::any_of(spec.tiles.begin(), spec.tiles.end(),
                                [&](const StreamTile& t) { return t.map == m && t.x == x && t.y == y; });
                if (!taken && g.chance(tile_percent)) spec.tiles.push_back(random_tile(g, m, x, y));
            }
        }
    }
    if (save.release == Release::DosRetail) spec.moneybox_mask = static_cast<std::uint8_t>(g.next());
    if (seed % 2 == 1) {
        std::array<std::uint8_t, 16> species{};
        for (auto& b : species)
            b = static_cast<std::uint8_t>(g.next());
        spec.species_mask = species;
    }
    // Exactly 30 slots per champion, which is the count `write_record_stream` requires.
    for (std::size_t c = 0; c < save.champions.size(); ++c) {
        auto& slots = spec.inventory.emplace_back(30);
        for (auto& slot : slots)
            slot = g.held();
    }
    spec.cursor = g.held();
    for (const auto& timer : save.timers) {
        if (timer.ttype == 60 || timer.ttype == 61) spec.links.push_back(g.held());
    }
    // Queued values past these 64 code as 0.
    for (std::size_t i = 0; i < 64; ++i)
        spec.postfix_values.push_back(static_cast<std::uint16_t>(g.next() % 1024));
    spec.after.resize(g.next() % 24);
    for (auto& b : spec.after)
        b = static_cast<std::uint8_t>(g.next());
    spec.after_extra_bits = g.next() % 8;
    out.read = write_record_stream(save, spec);
    return out;
}

} // namespace

StreamSave sample_stream_save(Release release, std::uint32_t seed) {
    // Gives 2 or 3 small maps of random sizes, with about 45% of tiles listed.
    return build_stream_save(release, seed, 2 + seed % 2, 0, 45);
}

// Gives 60 maps of 32×32 tiles with few tiles listed, so `place_objects` sees many tiles and the
// stream grows long.
StreamSave large_stream_save(Release release) { return build_stream_save(release, 1, 60, 32, 2); }

} // namespace vek_fixtures
