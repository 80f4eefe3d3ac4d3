// SgWords: the dungeon header as the 22 16-bit words of its file order:
// random_seed, map_data_size, one word with n_maps in its low byte and
// padding in its high byte, text_data_size, start_party_pos, obj_list_size,
// then the 16 record counts. The two conversions are exact inverses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dungeon/header.h"

namespace vek_saves {

struct SgWords {
    static constexpr std::size_t count = 22;

    std::array<std::uint16_t, count> words{};

    static SgWords from_file_header(const vek_dungeon::FileHeader& header);
    vek_dungeon::FileHeader to_file_header() const;

    bool operator==(const SgWords&) const = default;
};

} // namespace vek_saves
