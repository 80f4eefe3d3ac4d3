// A creature group. The two single bytes stand between the second and third words, so a
// big-endian file swaps the seven words around them and leaves them in place.
// Every record begins with `next_oid`, the next object of its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vek_dungeon {

struct Creature {
    static constexpr std::size_t size = 16;

    std::uint16_t next_oid = 0;
    std::uint16_t next_possession_oid = 0;
    std::uint8_t creature_type = 0;
    std::uint8_t internal_id = 0;
    std::uint16_t hp = 0;
    std::uint16_t anim_seq = 0;
    std::uint16_t anim_frame = 0;
    std::uint16_t trigger_loc = 0;
    std::uint16_t dir_flags = 0;

    static constexpr std::string_view record_name = "Creature";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("next_oid", self.next_oid);
        visit("next_possession_oid", self.next_possession_oid);
        visit("creature_type", self.creature_type);
        visit("internal_id", self.internal_id);
        visit("hp", self.hp);
        visit("anim_seq", self.anim_seq);
        visit("anim_frame", self.anim_frame);
        visit("trigger_loc", self.trigger_loc);
        visit("dir_flags", self.dir_flags);
    }

    // The catalog's name of creature_type.
    std::optional<std::string_view> type_name() const;

    bool operator==(const Creature&) const = default;
};

} // namespace vek_dungeon
