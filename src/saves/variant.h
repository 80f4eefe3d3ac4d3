// SaveVariant: the release that wrote a save. It decides the save's byte order
// (the Macintosh release is big-endian); it is not stored in the file but
// chosen by detection from the header and passed with every save operation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "support/json/record.h"

namespace vek_saves {

enum class SaveVariant : std::uint8_t { DosRetail = 0, MacRetail = 1, DosBetaV09 = 2 };

// "dos-retail", "mac-retail" or "dos-beta-v09".
std::string_view to_string(SaveVariant variant);

// True for the Macintosh release, the one big-endian variant.
constexpr bool is_big_endian(SaveVariant variant) { return variant == SaveVariant::MacRetail; }

} // namespace vek_saves

template <> struct vek::json::EnumNames<vek_saves::SaveVariant> {
    static constexpr std::string_view name = "SaveVariant";
    static constexpr std::array variants{
        std::pair{vek_saves::SaveVariant::DosRetail, std::string_view("DosRetail")},
        std::pair{vek_saves::SaveVariant::MacRetail, std::string_view("MacRetail")},
        std::pair{vek_saves::SaveVariant::DosBetaV09, std::string_view("DosBetaV09")}};
};
