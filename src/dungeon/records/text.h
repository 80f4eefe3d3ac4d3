// A text on a wall or floor; `attributes` >> 3 is the word index of its text in the text database.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek_dungeon {

struct Text {
    static constexpr std::size_t size = 4;

    std::uint16_t next_oid = 0;
    std::uint16_t attributes = 0;

    static constexpr std::string_view record_name = "Text";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("attributes", self.attributes);
    }

    bool operator==(const Text&) const = default;
};

} // namespace vek_dungeon
