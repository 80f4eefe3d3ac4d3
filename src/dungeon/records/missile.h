// A missile in flight; `projectile_object` heads the chain of the object it carries. Its two
// single bytes at offsets 4 and 5 read the same in both byte orders.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek_dungeon {

struct Missile {
    static constexpr std::size_t size = 8;

    std::uint16_t next_oid = 0;
    std::uint16_t projectile_object = 0;
    std::uint8_t range_remaining = 0;
    std::uint8_t damage_remaining = 0;
    std::uint16_t event_index = 0;

    static constexpr std::string_view record_name = "Missile";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("projectile_object", self.projectile_object);
        visit("range_remaining", self.range_remaining);
        visit("damage_remaining", self.damage_remaining);
        visit("event_index", self.event_index);
    }

    bool operator==(const Missile&) const = default;
};

} // namespace vek_dungeon
