// The skproject export: a parsed dungeon as one write-only JSON document with
// the party's start, every map as hexadecimal tile bytes with a reference per
// tile into a flat list of objects, and every object reachable from a tile,
// placed by a depth-first walk of the object chains. Keys are camelCase and
// spelled as the skproject form expects them, odd spellings included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dungeon/dungeon.h"
#include "support/error.h"
#include "support/result.h"

namespace vek::json {
class Writer;
}

namespace vek_dungeon::json::skproject {

class SkprojectDumpError final : public vek::Error {
public:
    enum class Kind { CycleDetected, OidPastRecords, DanglingTileObject };

    static SkprojectDumpError cycle_detected(std::uint16_t oid);
    static SkprojectDumpError oid_past_records(std::uint16_t oid, std::uint8_t category, std::uint16_t index,
                                               std::uint64_t count);
    static SkprojectDumpError dangling_tile_object(std::size_t map, std::uint8_t x, std::uint8_t y);

    Kind kind() const { return kind_; }
    std::uint16_t oid() const { return oid_; }
    std::uint8_t category() const { return category_; }
    std::uint16_t index() const { return index_; }
    std::uint64_t count() const { return count_; }
    std::size_t map() const { return map_; }
    std::uint8_t x() const { return x_; }
    std::uint8_t y() const { return y_; }

    std::string message() const override;

private:
    explicit SkprojectDumpError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint16_t oid_ = 0;
    std::uint8_t category_ = 0;
    std::uint16_t index_ = 0;
    std::uint64_t count_ = 0;
    std::size_t map_ = 0;
    std::uint8_t x_ = 0;
    std::uint8_t y_ = 0;
};

template <class T> using Result = vek::Result<T, SkprojectDumpError>;

// The category-specific members of one exported object, each with its "type"
// text and its members in output order.
struct DoorJson {
    static constexpr std::string_view type = "door";
    bool button_state = false;
    bool bashable_by_chopping = false;
    bool destroyable_by_fireball = false;
    bool button = false;
    bool open_vertical = false;
    std::uint8_t door_type = 0;
    std::int32_t door_ornate = -1;
    bool opening_dir = false;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("buttonState", self.button_state);
        visit("bashablebyChopping", self.bashable_by_chopping);
        visit("destroyablebyFireball", self.destroyable_by_fireball);
        visit("button", self.button);
        visit("openVertical", self.open_vertical);
        visit("doorType", self.door_type);
        visit("doorOrnate", self.door_ornate);
        visit("openingDir", self.opening_dir);
    }
};

struct TeleporterJson {
    static constexpr std::string_view type = "teleporter";
    std::uint8_t dest_x = 0;
    std::uint8_t dest_y = 0;
    std::uint8_t dest_map = 0;
    std::uint8_t rotation = 0;
    bool absolute_rotation = false;
    std::uint8_t scope = 0;
    bool sound = false;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("destX", self.dest_x);
        visit("destY", self.dest_y);
        visit("destMap", self.dest_map);
        visit("rotation", self.rotation);
        visit("absoluteRotation", self.absolute_rotation);
        visit("scope", self.scope);
        visit("sound", self.sound);
    }
};

struct TextJson {
    static constexpr std::string_view type = "text";
    bool text_visibility = false;
    std::uint8_t text_mode = 0;
    std::uint16_t text_index = 0;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("textVisibility", self.text_visibility);
        visit("textMode", self.text_mode);
        visit("textIndex", self.text_index);
    }
};

struct ActuatorJson {
    static constexpr std::string_view type = "actuator";
    std::uint8_t actuator_type = 0;
    std::uint16_t actuator_data = 0;
    bool active_status = false;
    bool once_only_actuator = false;
    std::uint8_t action_type = 0;
    bool inversion = false;
    bool sound = false;
    std::uint8_t delay = 0;
    std::int32_t floor_ornate = -1;
    std::int32_t wall_ornate = -1;
    std::uint8_t new_direction = 0;
    std::uint8_t x_coord = 0;
    std::uint8_t y_coord = 0;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("actuatorType", self.actuator_type);
        visit("actuatorData", self.actuator_data);
        visit("activeStatus", self.active_status);
        visit("onceOnlyActuator", self.once_only_actuator);
        visit("actionType", self.action_type);
        visit("inversion", self.inversion);
        visit("sound", self.sound);
        visit("delay", self.delay);
        visit("floorOrnate", self.floor_ornate);
        visit("wallOrnate", self.wall_ornate);
        visit("newDirection", self.new_direction);
        visit("xCoord", self.x_coord);
        visit("yCoord", self.y_coord);
    }
};

struct CreatureJson {
    static constexpr std::string_view type = "creature";
    std::uint8_t creature_type = 0;
    std::uint8_t position = 0;
    std::uint16_t hp1 = 0;
    std::uint16_t hp2 = 0;
    std::uint16_t hp3 = 0;
    std::uint16_t hp4 = 0;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("creatureType", self.creature_type);
        visit("position", self.position);
        visit("hp1", self.hp1);
        visit("hp2", self.hp2);
        visit("hp3", self.hp3);
        visit("hp4", self.hp4);
    }
};

// Weapons, clothes and miscellaneous items differ only in their type text and
// in which bits hold the charges.
template <const char* Type> struct ItemJson {
    static constexpr std::string_view type = Type;
    std::uint8_t item_type = 0;
    bool important = false;
    std::uint8_t charges = 0;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("itemType", self.item_type);
        visit("important", self.important);
        visit("charges", self.charges);
    }
};
inline constexpr char weapon_type[] = "weapon";
inline constexpr char cloth_type[] = "cloth";
inline constexpr char misc_item_type[] = "miscItem";
using WeaponJson = ItemJson<weapon_type>;
using ClothJson = ItemJson<cloth_type>;
using MiscItemJson = ItemJson<misc_item_type>;

struct ScrollJson {
    static constexpr std::string_view type = "scroll";
    std::uint16_t referred_text = 0;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("referredText", self.referred_text);
    }
};

struct PotionJson {
    static constexpr std::string_view type = "potion";
    std::uint8_t potion_power = 0;
    std::uint8_t potion_type = 0;
    bool visible_power = false;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("potionPower", self.potion_power);
        visit("potionType", self.potion_type);
        visit("visiblePower", self.visible_power);
    }
};

struct ContainerJson {
    static constexpr std::string_view type = "container";
    bool is_opened = false;
    std::uint8_t container_type = 0;
    std::uint8_t dest_x = 0;
    std::uint8_t dest_y = 0;
    std::uint8_t dest_map = 0;
    template <class Self, class Visit> static void members(Self& self, Visit&& visit) {
        visit("isOpened", self.is_opened);
        visit("containerType", self.container_type);
        visit("destX", self.dest_x);
        visit("destY", self.dest_y);
        visit("destMap", self.dest_map);
    }
};

// Missiles and clouds have no members of their own.
template <const char* Type> struct BareJson {
    static constexpr std::string_view type = Type;
    template <class Self, class Visit> static void members(Self&, Visit&&) {}
};
inline constexpr char missile_type[] = "missile";
inline constexpr char cloud_type[] = "cloud";
using MissileJson = BareJson<missile_type>;
using CloudJson = BareJson<cloud_type>;

using ObjBody =
    std::variant<DoorJson, TeleporterJson, TextJson, ActuatorJson, CreatureJson, WeaponJson, ClothJson,
                 ScrollJson, PotionJson, ContainerJson, MiscItemJson, MissileJson, CloudJson>;

// One exported object. Creatures, containers and missiles also carry
// "childObjRef", the position of the first object of their child chain.
struct ObjVariant {
    // Bits 14-15 of the id through which the walk reached the object.
    std::uint8_t direction = 0;
    std::int32_t next_obj_ref = -1;
    std::int32_t child_obj_ref = -1;
    ObjBody body;

    bool has_child() const;
    void write_json(vek::json::Writer& writer) const;
};

struct MapJson {
    std::string tiles;
    std::vector<std::int32_t> tile_obj_refs;
    bool use_teleporter = false;
    bool use_door0 = false;
    bool use_door1 = false;
    bool use_upper_pitfall = false;
    bool use_lower_pitfall = false;
    bool use_up_staircase = false;
    bool use_down_staircase = false;
    std::uint8_t shift_x = 0;
    std::uint8_t shift_y = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint8_t level = 0;
    std::uint8_t difficulty = 0;
    std::uint8_t map_graphics_style = 0;
    std::uint8_t wall_graphics_random_decorations = 0;
    std::vector<std::uint8_t> allowed_creature_types;

    void write_json(vek::json::Writer& writer) const;
};

struct DungeonJson {
    std::uint16_t random_graphics_seed = 0;
    std::uint8_t start_x = 0;
    std::uint8_t start_y = 0;
    std::uint8_t start_dir = 0;
    std::uint32_t start_map = 0;
    std::vector<MapJson> maps;
    std::vector<ObjVariant> objs;

    void write_json(vek::json::Writer& writer) const;
};

// The depth-first walk of one export: places objects in pre-order (an object,
// then its whole child chain, then the rest of its own chain) and refuses an
// id reached twice. Pending links are kept on an explicit stack, so chains of
// any length cannot exhaust the call stack.
class DfsWalker {
public:
    explicit DfsWalker(const Dungeon& dungeon);

    // Walks the chain that starts at `oid` (below 0xFFFE), reached from tile
    // byte `tile` of map `map`; answers the position of the first object.
    Result<std::int32_t> visit(std::uint16_t oid, std::size_t map, std::uint8_t tile);

    std::vector<ObjVariant> take_objs() { return std::move(objs_); }

private:
    // An object as exported, with the heads of its next and child links.
    struct Placed {
        ObjVariant obj;
        std::uint16_t next = 0xFFFE;
        std::uint16_t child = 0xFFFE;
    };
    Result<Placed> object_at(std::uint16_t oid, std::size_t map, std::uint8_t tile) const;

    const Dungeon& dungeon_;
    std::vector<ObjVariant> objs_;
    // One flag per 16-bit id, quadrant bits included.
    std::vector<bool> visited_;
};

Result<DungeonJson> build(const Dungeon& dungeon);

// build, written as pretty JSON.
Result<std::string> dump_dungeon(const Dungeon& dungeon);

} // namespace vek_dungeon::json::skproject
