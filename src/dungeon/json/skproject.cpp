/*
 * Turns a parsed dungeon into the skproject JSON form. build goes through each map's tiles column
 * by column and writes each tile byte as two hex digits. For each tile flagged as holding objects,
 * it starts the one DfsWalker from that tile's first object id. The walker appends the decoded
 * objects to a single flat list shared by all maps and returns the position of the chain's head,
 * which becomes that tile's tileObjRefs entry. Its visited flags last for the whole export, so a
 * 16-bit id reached a second time, even from another tile, is reported as a cycle. dump_dungeon
 * runs build and then the write_json methods, which emit members in the order each form's
 * `members` lists them.
 */
#include "dungeon/json/skproject.h"

#include <fmt/format.h>

#include <type_traits>

#include "dungeon/oid.h"
#include "dungeon/tile.h"
#include "support/checked.h"
#include "support/internal_failure.h"
#include "support/json/writer.h"

namespace vek_dungeon::json::skproject {

// ---- errors ---------------------------------------------------------------

SkprojectDumpError SkprojectDumpError::cycle_detected(std::uint16_t oid) {
    // The constructor is private, so each kind is made through its own factory, which sets only
    // the fields its message uses; the rest stay 0.
    SkprojectDumpError e(Kind::CycleDetected);
    e.oid_ = oid;
    return e;
}

// `count` is the size of the category's record list, or 0 for the unused categories, whose list is
// never looked at.
SkprojectDumpError SkprojectDumpError::oid_past_records(std::uint16_t oid, std::uint8_t category,
                                                        std::uint16_t index, std::uint64_t count) {
    SkprojectDumpError e(Kind::OidPastRecords);
    e.oid_ = oid;
    e.category_ = category;
    e.index_ = index;
    e.count_ = count;
    return e;
}

SkprojectDumpError SkprojectDumpError::dangling_tile_object(std::size_t map, std::uint8_t x, std::uint8_t y) {
    SkprojectDumpError e(Kind::DanglingTileObject);
    e.map_ = map;
    e.x_ = x;
    e.y_ = y;
    return e;
}

std::string SkprojectDumpError::message() const {
    switch (kind_) {
    case Kind::CycleDetected:
        return fmt::format("cycle detected in OID chain at oid 0x{:04x}", oid_);
    case Kind::OidPastRecords:
        return fmt::format("oid 0x{:04x} (category {}, index {}) past n_records[{}] = {}", oid_, category_,
                           index_, category_, count_);
    case Kind::DanglingTileObject:
        return fmt::format("dangling tile object at map {} ({}, {}): column entry is FREE or END", map_, x_,
                           y_);
    }
    // Reached only if `kind_` holds a value outside the enum, since every listed kind returns
    // above.
    vek::fail_internal("unknown SkprojectDumpError kind");
}

// ---- JSON forms -----------------------------------------------------------

namespace {

// `count` bits of `word` from bit `low` up.
constexpr std::uint16_t bits(std::uint16_t word, unsigned low, unsigned count) {
    // Shift the field down, then mask it to `count` bits; for example, bits(0xABCD, 4, 4) is 0xABC
    // & 0xF = 0xC. `count` must stay below 32 for `1u << count`; the calls in this file use at
    // most 13.
    return static_cast<std::uint16_t>((word >> low) & ((1u << count) - 1));
}
constexpr std::uint8_t bits8(std::uint16_t word, unsigned low, unsigned count) {
    return static_cast<std::uint8_t>(bits(word, low, count));
}
constexpr bool bit(std::uint16_t word, unsigned n) { return ((word >> n) & 1) != 0; }

// Writes one member: booleans as true/false, integers in decimal.
struct MemberWriter {
    // Only an exact `bool` becomes true/false; every other type, `std::uint8_t` included, goes to
    // `w.number`.
    vek::json::Writer& w;
    template <class V> void operator()(std::string_view key, const V& value) const {
        w.key(key);
        if constexpr (std::is_same_v<V, bool>) {
            w.boolean(value);
        } else {
            w.number(value);
        }
    }
};

// The three forms whose records have a child chain, matching the `child_head` overloads below.
template <class T>
constexpr bool has_child_chain_v =
    std::is_same_v<T, CreatureJson> || std::is_same_v<T, ContainerJson> || std::is_same_v<T, MissileJson>;

} // namespace

bool ObjVariant::has_child() const {
    return std::visit([](const auto& b) { return has_child_chain_v<std::decay_t<decltype(b)>>; }, body);
}

// Member order is direction, nextObjRef, childObjRef (only for the child-chain types), type, then
// the form's own members. A reference the walk never filled stays -1.
void ObjVariant::write_json(vek::json::Writer& w) const {
    const MemberWriter member{w};
    w.begin_object();
    member("direction", direction);
    member("nextObjRef", next_obj_ref);
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (has_child_chain_v<T>) member("childObjRef", child_obj_ref);
            w.key("type");
            w.string(T::type);
            T::members(b, member);
        },
        body);
    w.end_object();
}

// `tile_obj_refs` has one entry per tile, in the same column-major order as the hex string. It is
// -1 where the tile holds no objects and otherwise a position in the document's "objs" array.
void MapJson::write_json(vek::json::Writer& w) const {
    const MemberWriter member{w};
    w.begin_object();
    w.key("tiles");
    w.string(tiles);
    w.key("tileObjRefs");
    w.begin_array();
    for (std::int32_t ref : tile_obj_refs)
        w.number(ref);
    w.end_array();
    member("useTeleporter", use_teleporter);
    member("useDoor0", use_door0);
    member("useDoor1", use_door1);
    member("useUpperPitfall", use_upper_pitfall);
    member("useLowerPitfall", use_lower_pitfall);
    member("useUpStaircase", use_up_staircase);
    member("useDownStaircase", use_down_staircase);
    member("shiftX", shift_x);
    member("shiftY", shift_y);
    member("height", height);
    member("width", width);
    member("level", level);
    member("difficulty", difficulty);
    member("mapGraphicsStyle", map_graphics_style);
    member("wallGraphicsRandomDecorations", wall_graphics_random_decorations);
    w.key("allowedCreatureTypes");
    w.begin_array();
    for (std::uint8_t t : allowed_creature_types)
        w.number(t);
    w.end_array();
    w.end_object();
}

// The maps come first, so their tileObjRefs are read against the "objs" array written after them.
void DungeonJson::write_json(vek::json::Writer& w) const {
    const MemberWriter member{w};
    w.begin_object();
    member("randomGraphicsSeed", random_graphics_seed);
    member("startX", start_x);
    member("startY", start_y);
    member("startDir", start_dir);
    member("startMap", start_map);
    w.key("maps");
    w.begin_array();
    for (const auto& m : maps)
        m.write_json(w);
    w.end_array();
    w.key("objs");
    w.begin_array();
    for (const auto& o : objs)
        o.write_json(w);
    w.end_array();
    w.end_object();
}

// ---- the walk -------------------------------------------------------------

namespace {

// The head of a record's child chain: a creature's possessions, a chest's
// contents, a missile's carried object; none for the other records.
template <class R> std::uint16_t child_head(const R&) { return Oid::END; }
// The exact-match overloads win over the template, so only these three categories yield a child
// head. Every other record answers END, which the walk never follows.
std::uint16_t child_head(const Creature& r) { return r.next_possession_oid; }
std::uint16_t child_head(const Chest& r) { return r.next_contained_oid; }
std::uint16_t child_head(const Missile& r) { return r.projectile_object; }

// The members of each category, taken from its record and the chain's tile.
DoorJson door_json(const Door& r, const Map& map, const MapBody& body) {
    DoorJson j;
    // Attribute bit 0 picks a nibble of the map's `w14`: bits 12-15 when it is set, bits 8-11 when
    // it is clear. Bits 1-4 index the body's door decoration list. For example, attributes 0x0006
    // gives ornate index 3 and reads bits 8-11. An index past the list gives -1.
    j.button_state = bit(r.attributes, 12);
    j.bashable_by_chopping = bit(r.attributes, 8);
    j.destroyable_by_fireball = bit(r.attributes, 7);
    j.button = bit(r.attributes, 6);
    j.open_vertical = bit(r.attributes, 5);
    j.door_type = bit(r.attributes, 0) ? bits8(map.w14, 12, 4) : bits8(map.w14, 8, 4);
    const std::size_t ornate = bits(r.attributes, 1, 4);
    j.door_ornate =
        ornate < body.door_decoration_graphics.size() ? body.door_decoration_graphics[ornate] : -1;
    return j;
}

TeleporterJson teleporter_json(const Teleporter& r) {
    TeleporterJson j;
    // For example, attributes 0x00A3 gives dest_x = 0xA3 & 0x1F = 3 and dest_y = (0xA3 >> 5) &
    // 0x1F = 5. The destination map is the high byte of `dest_map_word`.
    j.dest_x = bits8(r.attributes, 0, 5);
    j.dest_y = bits8(r.attributes, 5, 5);
    j.dest_map = bits8(r.dest_map_word, 8, 8);
    j.rotation = bits8(r.attributes, 10, 2);
    j.absolute_rotation = bit(r.attributes, 12);
    j.scope = bits8(r.attributes, 13, 2);
    j.sound = bit(r.attributes, 15);
    return j;
}

TextJson text_json(const Text& r) {
    // Visibility is bit 0, mode is bits 1-2 and the text index is the top 13 bits, 3-15.
    return {bit(r.attributes, 0), bits8(r.attributes, 1, 2), bits(r.attributes, 3, 13)};
}

ActuatorJson actuator_json(const Actuator& r, std::uint8_t tile) {
    ActuatorJson j;
    j.actuator_type = bits8(r.data_and_type, 0, 7);
    j.actuator_data = bits(r.data_and_type, 7, 9);
    j.once_only_actuator = bit(r.behaviour, 2);
    j.action_type = bits8(r.behaviour, 3, 2);
    j.inversion = bit(r.behaviour, 5);
    j.sound = bit(r.behaviour, 6);
    j.delay = bits8(r.behaviour, 7, 4);
    // One 4-bit ornate field serves both outputs. A wall tile puts it in wall_ornate and any other
    // tile type puts it in floor_ornate; the unused side is -1.
    const std::int32_t ornate = bits(r.behaviour, 12, 4);
    // `tile` is the byte of the tile the walk started from, passed down through visit. Every
    // object in that walk, child chains included, is judged against that one tile.
    const bool on_wall = Tile{tile}.tile_type() == TileType::Wall;
    j.floor_ornate = on_wall ? -1 : ornate;
    j.wall_ornate = on_wall ? ornate : -1;
    j.new_direction = bits8(r.target, 4, 2);
    j.x_coord = bits8(r.target, 6, 5);
    j.y_coord = bits8(r.target, 11, 5);
    return j;
}

CreatureJson creature_json(const Creature& r) {
    // Aggregate initialisation goes by position, so internal_id becomes "position" and hp,
    // anim_seq, anim_frame and trigger_loc fill hp1 to hp4 in that order.
    return {r.creature_type, r.internal_id, r.hp, r.anim_seq, r.anim_frame, r.trigger_loc};
}

// The type is bits 0-6 and the important flag is bit 7 for all three item kinds. Only the charges
// field moves: weapons use bits 10-13, clothes bits 9-12 and misc items bits 8-13.
template <class J> J item_json(std::uint16_t attributes, unsigned charges_low, unsigned charges_bits) {
    J j;
    j.item_type = bits8(attributes, 0, 7);
    j.important = bit(attributes, 7);
    j.charges = bits8(attributes, charges_low, charges_bits);
    return j;
}

PotionJson potion_json(const Potion& r) {
    // Power is the low byte, the potion type is bits 8-14 and the visible-power flag is bit 15.
    return {bits8(r.attributes, 0, 8), bits8(r.attributes, 8, 7), bit(r.attributes, 15)};
}

ContainerJson container_json(const Chest& r) {
    ContainerJson j;
    j.is_opened = bit(r.attributes, 0);
    j.container_type = bits8(r.attributes, 1, 2);
    // The destination comes from the record's `unused` word; dest_map is left at 0.
    j.dest_x = bits8(r.unused, 0, 5);
    j.dest_y = bits8(r.unused, 5, 5);
    return j;
}

// A link still to be followed: the id, and the object (by position) whose
// next or child reference receives the position where it is placed.
struct PendingLink {
    // `from` is the position of the object whose reference is patched, and `child` selects
    // childObjRef over nextObjRef.
    std::uint16_t oid;
    std::size_t from;
    bool child;
};

// Marks a chain head, which no placed object points to; visit returns its position instead.
constexpr std::size_t no_parent = static_cast<std::size_t>(-1);

} // namespace

// One flag for each of the 0x10000 possible ids, so any `uint16_t` indexes it directly.
DfsWalker::DfsWalker(const Dungeon& dungeon) : dungeon_(dungeon), visited_(0x10000, false) {}

Result<DfsWalker::Placed> DfsWalker::object_at(std::uint16_t oid, std::size_t map, std::uint8_t tile) const {
    const Oid id{oid};
    const std::uint16_t index = id.index();
    const ObjectTables& t = dungeon_.objects;
    Placed placed;
    // The cell bits of the id become the object's direction, so the same record reached under two
    // ids keeps two directions.
    placed.obj.direction = id.cell();
    // Set when the index lies within its category's list.
    bool found = false;
    std::size_t count = 0;
    // `count` is recorded before the bounds check so that the error can report the list size. An
    // index past the end leaves `found` false.
    auto take = [&](const auto& list, auto make) {
        count = list.size();
        if (index >= list.size()) return;
        const auto& r = list[index];
        placed.obj.body = make(r);
        placed.next = r.next_oid;
        placed.child = child_head(r);
        found = true;
    };
    switch (id.category()) {
    case Category::Door:
        // A door reads the map and body of the walk's map, which visit has already checked to be
        // in range.
        take(t.doors,
             [&](const Door& r) { return door_json(r, dungeon_.maps[map], dungeon_.map_bodies[map]); });
        break;
    case Category::Teleporter:
        take(t.teleporters, teleporter_json);
        break;
    case Category::Text:
        take(t.texts, text_json);
        break;
    case Category::Actuator:
        take(t.actuators, [&](const Actuator& r) { return actuator_json(r, tile); });
        break;
    case Category::Creature:
        take(t.creatures, creature_json);
        break;
    case Category::Weapon:
        take(t.weapons, [](const Weapon& r) { return item_json<WeaponJson>(r.attributes, 10, 4); });
        break;
    case Category::Clothes:
        take(t.clothes, [](const Clothes& r) { return item_json<ClothJson>(r.attributes, 9, 4); });
        break;
    case Category::Scroll:
        take(t.scrolls, [](const Scroll& r) { return ScrollJson{bits(r.attributes, 0, 10)}; });
        break;
    case Category::Potion:
        take(t.potions, potion_json);
        break;
    case Category::Chest:
        take(t.chests, container_json);
        break;
    case Category::Misc:
        take(t.misc, [](const Misc& r) { return item_json<MiscItemJson>(r.attributes, 8, 6); });
        break;
    case Category::Missile:
        take(t.missiles, [](const Missile&) { return MissileJson{}; });
        break;
    case Category::Cloud:
        take(t.clouds, [](const Cloud&) { return CloudJson{}; });
        break;
    // No list is consulted, so these ids always fail below with a count of 0.
    case Category::Unused11:
    case Category::Unused12:
    case Category::Unused13:
        break;
    }
    if (!found) {
        const auto category = static_cast<std::uint8_t>(id.category());
        return vek::unexpected(SkprojectDumpError::oid_past_records(oid, category, index, count));
    }
    return placed;
}

Result<std::int32_t> DfsWalker::visit(std::uint16_t oid, std::size_t map, std::uint8_t tile) {
    vek::ensure(Oid{oid}.names_record(), "skproject walk from an end marker");
    vek::ensure(map < dungeon_.maps.size() && map < dungeon_.map_bodies.size(),
                "skproject walk outside the maps");
    // The head is pushed first and popped first, so it lands at `first`.
    const std::size_t first = objs_.size();
    std::vector<PendingLink> stack{{oid, no_parent, false}};
    while (!stack.empty()) {
        const PendingLink link = stack.back();
        stack.pop_back();
        // The check runs when a link is popped, so it catches ids reached twice through any path,
        // including from earlier calls to visit.
        if (visited_[link.oid]) return vek::unexpected(SkprojectDumpError::cycle_detected(link.oid));
        visited_[link.oid] = true;
        auto placed = object_at(link.oid, map, tile);
        if (!placed) return vek::unexpected(std::move(placed).error());
        const std::size_t k = objs_.size();
        // The parent was placed earlier, so `link.from` is a valid index. Its reference receives
        // k, the position this object is about to take.
        if (link.from != no_parent) {
            ObjVariant& from = objs_[link.from];
            (link.child ? from.child_obj_ref : from.next_obj_ref) = vek::narrow_or_fail<std::int32_t>(k);
        }
        objs_.push_back(std::move(placed->obj));
        // The child is pushed last so that its whole chain is placed before
        // the next object of this chain.
        if (Oid{placed->next}.names_record()) stack.push_back({placed->next, k, false});
        // For example, a creature placed at 0, with next B and child C, pushes B and then C. C
        // pops first and lands at 1, so the creature's childObjRef is 1. B is placed only after
        // all of C's chain, and its position goes into the creature's nextObjRef.
        if (Oid{placed->child}.names_record()) stack.push_back({placed->child, k, true});
    }
    // The head position must fit in `int32_t`, or the program fails.
    return vek::narrow_or_fail<std::int32_t>(first);
}

// ---- build and dump -------------------------------------------------------

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

MapJson map_json(const Map& m, const MapBody& body) {
    MapJson j;
    // Flag bits: 0 is the upper pitfall, 1 the lower pitfall, 3 the up staircase, 4 the down
    // staircase, 5 the teleporter, 7 door 0 and 8 door 1.
    j.use_teleporter = bit(m.flags_word, 5);
    j.use_door0 = bit(m.flags_word, 7);
    j.use_door1 = bit(m.flags_word, 8);
    j.use_upper_pitfall = bit(m.flags_word, 0);
    j.use_lower_pitfall = bit(m.flags_word, 1);
    j.use_up_staircase = bit(m.flags_word, 3);
    j.use_down_staircase = bit(m.flags_word, 4);
    j.shift_x = m.shift_x;
    j.shift_y = m.shift_y;
    j.height = m.height();
    j.width = m.width();
    j.level = m.level();
    // Difficulty is the top nibble of `w12`. The graphics style and the random wall decorations
    // are bits 4-7 of `w14` and `num_graphs_word`.
    j.difficulty = bits8(m.w12, 12, 4);
    j.map_graphics_style = bits8(m.w14, 4, 4);
    j.wall_graphics_random_decorations = bits8(m.num_graphs_word, 4, 4);
    j.allowed_creature_types = body.allowed_creature_types;
    return j;
}

} // namespace

Result<DungeonJson> build(const Dungeon& dungeon) {
    vek::ensure(dungeon.maps.size() == dungeon.map_bodies.size(), "skproject export: maps without bodies");
    DfsWalker walker(dungeon);
    DungeonJson doc;
    doc.maps.reserve(dungeon.maps.size());
    for (std::size_t i = 0; i < dungeon.maps.size(); ++i) {
        const Map& m = dungeon.maps[i];
        const MapBody& body = dungeon.map_bodies[i];
        MapJson j = map_json(m, body);
        const std::size_t width = m.width();
        const std::size_t height = m.height();
        // A larger body is allowed; only the first width × height bytes are read.
        vek::ensure(body.tiles.size() >= width * height, "skproject export: body smaller than its map");
        j.tiles.reserve(2 * width * height);
        j.tile_obj_refs.assign(width * height, -1);
        // With x outer and y inner, `at` is column-major. For a height of 3, tile (2, 1) is at 7,
        // and its hex digits are characters 14-15.
        for (std::size_t x = 0; x < width; ++x) {
            for (std::size_t y = 0; y < height; ++y) {
                const std::size_t at = x * height + y;
                const std::uint8_t t = body.tiles[at];
                j.tiles.push_back(hex_digits[t >> 4]);
                j.tiles.push_back(hex_digits[t & 0xF]);
                // A tile without the object flag keeps its -1 reference and starts no walk.
                if (!Tile{t}.has_objects()) continue;
                const auto x8 = static_cast<std::uint8_t>(x);
                const auto y8 = static_cast<std::uint8_t>(y);
                const auto first = dungeon.first_object_on_tile(i, x8, y8);
                // A tile flagged as holding objects must yield an id that names a record; anything
                // else stops the whole export.
                if (!first || !Oid{*first}.names_record())
                    return vek::unexpected(SkprojectDumpError::dangling_tile_object(i, x8, y8));
                // The same walker serves every map, so the returned positions index the one global
                // objs list.
                auto placed = walker.visit(*first, i, t);
                if (!placed) return vek::unexpected(std::move(placed).error());
                j.tile_obj_refs[at] = *placed;
            }
        }
        doc.maps.push_back(std::move(j));
    }
    const std::uint16_t start = dungeon.header.start_party_pos;
    doc.random_graphics_seed = dungeon.header.random_seed;
    // The party's start packs x in bits 0-4, y in bits 5-9 and the direction in bits 10-11;
    // start_map is always written as 0.
    doc.start_x = bits8(start, 0, 5);
    doc.start_y = bits8(start, 5, 5);
    doc.start_dir = bits8(start, 10, 2);
    doc.start_map = 0;
    // Moves the list out of the walker, which is not used again.
    doc.objs = walker.take_objs();
    return doc;
}

Result<std::string> dump_dungeon(const Dungeon& dungeon) {
    auto doc = build(dungeon);
    if (!doc) return vek::unexpected(std::move(doc).error());
    std::string out;
    vek::json::Writer writer(out);
    doc->write_json(writer);
    // The writer must finish with every object and array closed.
    vek::ensure(writer.complete(), "skproject export: unfinished document");
    return out;
}

} // namespace vek_dungeon::json::skproject
