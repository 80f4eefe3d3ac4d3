// A container; `next_contained_oid` heads the chain of the objects inside it. `unused` has no
// known use but is carried so the record is written back byte for byte.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek_dungeon {

struct Chest {
    static constexpr std::size_t size = 8;

    std::uint16_t next_oid = 0;
    std::uint16_t next_contained_oid = 0;
    std::uint16_t attributes = 0;
    std::uint16_t unused = 0;

    static constexpr std::string_view record_name = "Chest";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("next_contained_oid", self.next_contained_oid);
        visit("attributes", self.attributes);
        visit("unused", self.unused);
    }

    bool operator==(const Chest&) const = default;
};

} // namespace vek_dungeon
