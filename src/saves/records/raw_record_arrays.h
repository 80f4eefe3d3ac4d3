// RawRecordArrays: a save's 16 object record arrays as stored, one byte list
// per object category (0 to 15), the records of a category back to back in the
// save's byte order. Categories 11 to 13 have no records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vek_saves {

struct RawRecordArrays {
    static constexpr std::size_t category_count = 16;

    std::array<std::vector<std::uint8_t>, category_count> arrays;

    // A copy of each of the save's arrays, in category order.
    static RawRecordArrays to_raw_section(const RawRecordArrays& save_arrays) { return save_arrays; }

    static constexpr std::string_view record_name = "RawRecordArrays";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("arrays", self.arrays);
    }

    bool operator==(const RawRecordArrays&) const = default;
};

} // namespace vek_saves
