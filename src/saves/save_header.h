// SaveHeader: the 42 bytes that open every save file, its 16-bit fields in the
// save's byte order. Two of its words tell the releases apart: w_timer_flag is
// 1 in retail saves and 0 in beta saves, unknown_38 is 0 in Macintosh retail
// saves and 0x9A82 in beta saves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "saves/error.h"
#include "saves/variant.h"

namespace vek_saves {

struct SaveHeader {
    static constexpr std::size_t size = 42;
    static constexpr std::size_t name_size = 34;
    // unknown_38 of a DOS beta 0.9 save.
    static constexpr std::uint16_t beta_marker = 0x9A82;

    std::uint16_t w_timer_flag = 0;
    // The save's name, NUL-terminated when shorter than 34 bytes.
    std::array<std::uint8_t, name_size> save_name_raw{};
    std::uint16_t unknown_36 = 0;
    std::uint16_t unknown_38 = 0;
    std::uint16_t unknown_40 = 0;

    static constexpr std::string_view record_name = "SaveHeader";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("w_timer_flag", self.w_timer_flag);
        visit("save_name_raw", self.save_name_raw);
        visit("unknown_36", self.unknown_36);
        visit("unknown_38", self.unknown_38);
        visit("unknown_40", self.unknown_40);
    }

    // Reads the first 42 bytes; anything behind them is ignored. Too few
    // bytes fail with the record reader's error naming the field.
    static Result<SaveHeader> parse(std::span<const std::uint8_t> bytes, bool big_endian);
    // Exactly 42 bytes.
    std::vector<std::uint8_t> to_bytes(bool big_endian) const;

    // The name bytes before the first NUL as UTF-8; nothing when the 34 bytes
    // hold no NUL or those bytes are not UTF-8.
    std::optional<std::string> save_name() const;
    // The beta layout: w_timer_flag 0 and unknown_38 0x9A82.
    bool is_beta() const { return w_timer_flag == 0 && unknown_38 == beta_marker; }

    bool operator==(const SaveHeader&) const = default;
};

// The variant whose predicate the header at the start of `bytes` meets, the
// predicates tried in the order DosRetail (little-endian w_timer_flag 1),
// DosBetaV09 (little-endian w_timer_flag 0 and unknown_38 0x9A82), MacRetail
// (big-endian w_timer_flag 1 and unknown_38 0); nothing when none holds or
// fewer than 42 bytes are there.
std::optional<SaveVariant> detect_variant(std::span<const std::uint8_t> bytes);

} // namespace vek_saves
