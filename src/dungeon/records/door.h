// A door on a door tile; `attributes` holds its type, ornament and behaviour bits.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek_dungeon {

struct Door {
    static constexpr std::size_t size = 4;

    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;

    static constexpr std::string_view record_name = "Door";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
    }

    bool operator==(const Door&) const = default;
};

} // namespace vek_dungeon
