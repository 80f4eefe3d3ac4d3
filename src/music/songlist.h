// The song list: 63 song numbers, kept in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "music/error.h"
#include "support/binio/endian.h"

namespace vek_music {

struct Songlist {
    std::array<std::uint8_t, 63> entries{};

    static constexpr std::size_t size = 63;
    static constexpr std::string_view record_name = "Songlist";
    static constexpr vek_binio::Endian fixed_endian = vek_binio::Endian::Big;
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("entries", self.entries);
    }

    // Reads bytes 0 to 62; bytes behind them are not read.
    static Result<Songlist> parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> to_bytes() const;

    bool operator==(const Songlist&) const = default;
};

} // namespace vek_music
