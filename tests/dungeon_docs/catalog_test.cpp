/*
 * Checks the catalog lookups: actuator types by code and side, creature type names, the parameter
 * decoded from an actuator's data word, and a teleporter's scope. For each lookup the test also
 * calls the member form on Actuator, Creature or Teleporter and the free function from
 * catalog_views, and both must give the same answer as the catalog. The actuator table as a whole
 * is also checked against a brute-force scan over every code and both sides.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dungeon/catalog.h"
#include "dungeon/catalog_views.h"

namespace {

using vek_dungeon::ActuatorParam;
using vek_dungeon::ActuatorPlacement;
namespace param = vek_dungeon::actuator_param;

// One expected actuator lookup. When name is nullopt, the lookup must return nullptr and the other
// fields are not checked.
struct ActuatorLookupCase {
    std::uint8_t code;
    bool on_wall;
    std::optional<std::string_view> name;
    std::uint8_t param_kind = 0;
    ActuatorPlacement placement = ActuatorPlacement::Floor;
    std::uint8_t extra = 0;
};

TEST(Catalog, ActuatorLookupHonoursTheSide) {
    // A code can have one row per side, as 3 and 38 do, or a single Both row that answers on
    // either side, as 32 does. The code is matched as given: 254 is 126 with the top bit set, and
    // it finds nothing.
    const std::vector<ActuatorLookupCase> cases = {
        {3, false, "Activator, trap floor", 6, ActuatorPlacement::Floor, 0},
        {3, true, "Activator, item watcher", 0, ActuatorPlacement::Wall, 0},
        {8, true, "Trap shooter", 1, ActuatorPlacement::Wall, 1},
        {38, false, "Activator, missile explosion", 1, ActuatorPlacement::Floor, 0},
        {38, true, "Switch sign for creature", 4, ActuatorPlacement::Wall, 0},
        {32, false, "Activator, relay 1", 6, ActuatorPlacement::Both, 0},
        {32, true, "Activator, relay 1", 6, ActuatorPlacement::Both, 0},
        {18, true, "The END", 6, ActuatorPlacement::Wall, 2},
        {126, true, "Activator, resuscitation", 5, ActuatorPlacement::Wall, 0},
        {1, true, std::nullopt},
        {18, false, std::nullopt},
        {0, false, std::nullopt},
        {0, true, std::nullopt},
        {2, false, std::nullopt},
        {2, true, std::nullopt},
        {127, true, std::nullopt},
        {126 + 128, true, std::nullopt},
        {255, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int{c.code} << " on_wall " << c.on_wall);
        const auto* info = vek_dungeon::actuator_type_info(c.code, c.on_wall);
        if (!c.name) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, *c.name);
        EXPECT_EQ(info->param_kind, c.param_kind);
        EXPECT_EQ(info->placement, c.placement);
        EXPECT_EQ(info->extra, c.extra);
    }
}

TEST(Catalog, ActuatorTableIsOrderedByCode) {
    EXPECT_EQ(vek_dungeon::ACTUATOR_TYPES.size(), 47u);
    // The order is checked as non-decreasing rather than strictly increasing, because codes such
    // as 3 and 38 take two rows.
    for (std::size_t i = 1; i < vek_dungeon::ACTUATOR_TYPES.size(); ++i) {
        EXPECT_LE(vek_dungeon::ACTUATOR_TYPES[i - 1].code, vek_dungeon::ACTUATOR_TYPES[i].code) << i;
    }
}

// Every code 0-255 on both sides: a row is found exactly when some row of
// that code admits the side.
TEST(Catalog, EveryActuatorCodeFindsItsRowOrNothing) {
    for (unsigned code = 0; code < 256; ++code) {
        for (bool on_wall : {false, true}) {
            const vek_dungeon::ActuatorTypeRow* expected = nullptr;
            // The reference answer is the first row in table order whose code matches and whose
            // placement admits the side.
            for (const auto& row : vek_dungeon::ACTUATOR_TYPES) {
                const bool side =
                    row.info.placement == ActuatorPlacement::Both ||
                    row.info.placement == (on_wall ? ActuatorPlacement::Wall : ActuatorPlacement::Floor);
                if (row.code == code && side) {
                    expected = &row;
                    break;
                }
            }
            const auto* got = vek_dungeon::actuator_type_info(static_cast<std::uint8_t>(code), on_wall);
            // Comparing addresses also checks that the lookup returns the info inside the table
            // row itself.
            EXPECT_EQ(got, expected ? &expected->info : nullptr) << code << " " << on_wall;
        }
    }
}

TEST(Catalog, CreatureNames) {
    // Several codes share a name (27 and 87, 61 to 63, 1 and 83), and some codes inside the named
    // range have none.
    const std::vector<std::pair<std::uint8_t, std::optional<std::string_view>>> cases = {
        {0, "THORN DEMON"},
        {87, "EVIL ATTACK MINION"},
        {27, "EVIL ATTACK MINION"},
        {61, "OBELISK"},
        {62, "OBELISK"},
        {63, "OBELISK"},
        {14, "THICKET THEIF"},
        {85, "PEDISTAL"},
        {59, "TRADING TABLE (SELLS)"},
        {1, "CAVERN TABLE"},
        {83, "CAVERN TABLE"},
        {3, std::nullopt},
        {10, std::nullopt},
        {86, std::nullopt},
        {88, std::nullopt},
        {255, std::nullopt},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(vek_dungeon::creature_type_name(code), name) << int{code};
        vek_dungeon::Creature creature;
        creature.creature_type = code;
        // hp gets an unrelated value to show that the name depends only on creature_type.
        creature.hp = 0xFFFF;
        EXPECT_EQ(creature.type_name(), name) << int{code};
        EXPECT_EQ(vek_dungeon::type_name(creature), name) << int{code};
    }
    // 76 names over codes 0-87, twelve codes without a name.
    int named = 0;
    for (unsigned code = 0; code < 256; ++code) {
        if (vek_dungeon::creature_type_name(static_cast<std::uint8_t>(code))) ++named;
    }
    EXPECT_EQ(named, 76);
}

// Packs the value above a seven-bit type code, as v << 7 | code. So the code must stay below 128,
// and v occupies the upper nine bits. The other fields are fixed, so only data_and_type varies
// between cases.
vek_dungeon::Actuator actuator_with(std::uint8_t code, std::uint16_t v) {
    vek_dungeon::Actuator a;
    a.data_and_type = static_cast<std::uint16_t>((v << 7) | code);
    a.next_oid = 0xFFFE;
    a.behaviour = 0xFFFF;
    a.target = 0xFFFF;
    return a;
}

struct ParamCase {
    std::uint8_t code;
    std::uint16_t v;
    bool on_wall;
    std::optional<ActuatorParam> expected;
};

TEST(Catalog, DecodedParameter) {
    // The same v decodes differently by code and side. Item parameters split v into v / 128 and v
    // % 128: 133 gives Item{1, 5} and 510 gives Item{3, 126}, while 511, all nine bits, means any
    // item. Codes without a row for the side, such as 3 on the floor, 0 and 127, decode to
    // nullopt.
    const std::vector<ParamCase> cases = {
        {3, 511, true, param::AnyItem{}},    {3, 133, true, param::Item{1, 5}},
        {3, 0, true, param::Item{0, 0}},     {3, 510, true, param::Item{3, 126}},
        {3, 511, false, std::nullopt},       {3, 133, false, std::nullopt},
        {29, 300, true, param::Kind3{300}},  {8, 453, true, param::Kind1{5}},
        {8, 453, false, param::Item{3, 69}}, {22, 127, true, param::Kind2{63}},
        {46, 300, true, param::Kind4{44}},   {126, 255, true, param::Kind5{127}},
        {38, 70, false, param::Kind1{6}},    {38, 200, true, param::Kind4{72}},
        {32, 511, true, std::nullopt},       {0, 5, true, std::nullopt},
        {127, 5, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "code " << int{c.code} << " v " << c.v << " on_wall " << c.on_wall);
        EXPECT_EQ(actuator_with(c.code, c.v).decoded_param(c.on_wall), c.expected);
        EXPECT_EQ(vek_dungeon::decoded_param(actuator_with(c.code, c.v), c.on_wall), c.expected);
    }
}

TEST(Catalog, ActuatorTypeInfoViewUsesTheLowSevenBits) {
    // type_info reads only the low seven bits, so the 511 stored above them does not change which
    // row code 3 finds.
    const auto a = actuator_with(3, 511);
    EXPECT_EQ(a.type_info(true), vek_dungeon::actuator_type_info(3, true));
    EXPECT_EQ(vek_dungeon::type_info(a, true), vek_dungeon::actuator_type_info(3, true));
    EXPECT_EQ(a.type_info(false), vek_dungeon::actuator_type_info(3, false));
}

TEST(Catalog, TeleporterScope) {
    // The scope is bits 13 and 14 of attributes. 0x6000 gives 3, 0x9FFF has every bit except those
    // two and gives 0, and 0xFFFF gives 3 because the other bits are ignored.
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> cases = {{0x6000, 3}, {0x4000, 2}, {0x2000, 1},
                                                                       {0x9FFF, 0}, {0xFFFF, 3}, {0x0000, 0}};
    for (const auto& [attributes, expected] : cases) {
        vek_dungeon::Teleporter t;
        t.attributes = attributes;
        EXPECT_EQ(t.scope(), expected) << attributes;
        EXPECT_EQ(vek_dungeon::scope(t), expected) << attributes;
    }
}

} // namespace
