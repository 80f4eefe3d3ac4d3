// ResourceInfo: one row of the resource list that vek_resfork_list_json
// writes, its members in declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/mac_rsrc.h"
#include "support/json/record.h"

namespace vek_convert {

struct ResourceInfo {
    // The type's four bytes and the name's bytes decoded as UTF-8, each
    // invalid sequence replaced by U+FFFD; the name is null when absent.
    std::string type_code;
    std::int16_t id = 0;
    std::optional<std::string> name;
    std::uint64_t payload_len = 0;

    static ResourceInfo from_entry(const vek_music::ResourceEntry& entry);

    static constexpr std::string_view record_name = "ResourceInfo";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("type_code", self.type_code);
        visit("id", self.id);
        visit("name", self.name);
        visit("payload_len", self.payload_len);
    }
};

// The rows of every resource in the fork's order, as one JSON array.
std::string resource_list_json(const vek_music::ResourceFork& fork);

} // namespace vek_convert
