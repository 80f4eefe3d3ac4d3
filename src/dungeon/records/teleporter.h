// A teleporter; `attributes` holds the destination column (bits 0-4) and row (bits 5-9), the
// high byte of `dest_map_word` the destination map.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek_dungeon {

struct Teleporter {
    static constexpr std::size_t size = 6;

    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;
    std::uint16_t dest_map_word = 0;

    static constexpr std::string_view record_name = "Teleporter";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
        visit("dest_map_word", self.dest_map_word);
    }

    // Bits 13-14 of attributes, 0 to 3.
    std::uint8_t scope() const;

    bool operator==(const Teleporter&) const = default;
};

} // namespace vek_dungeon
