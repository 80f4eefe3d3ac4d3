// A cloud (an explosion or a poison cloud).
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek_dungeon {

struct Cloud {
    static constexpr std::size_t size = 4;

    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;

    static constexpr std::string_view record_name = "Cloud";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
    }

    bool operator==(const Cloud&) const = default;
};

} // namespace vek_dungeon
