// FileHeader: the 44 bytes that open every dungeon file. It holds counts only;
// every section's position follows from them and from the map descriptors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"

namespace vek_dungeon {

struct FileHeader {
    static constexpr std::size_t size = 44;
    // Number of object categories, and so of entries in n_records.
    static constexpr std::size_t category_count = 16;
    // The bounds of a plausible header: 1 to max_maps maps and at most
    // max_records records in all.
    static constexpr std::uint8_t max_maps = 128;
    static constexpr std::uint32_t max_records = 10000;

    std::uint16_t random_seed = 0;
    // Declared size of the tile-data block; only byte-order detection uses it.
    std::uint16_t map_data_size = 0;
    std::uint8_t n_maps = 0;
    std::uint8_t padding = 0;
    // In 16-bit words.
    std::uint16_t text_data_size = 0;
    // Bits 0-4 x, bits 5-9 y, bits 10-11 facing; carried as one word.
    std::uint16_t start_party_pos = 0;
    // In object ids (16-bit words).
    std::uint16_t obj_list_size = 0;
    // Records of each object category 0 to 15.
    std::array<std::uint16_t, category_count> n_records{};

    static constexpr std::string_view record_name = "FileHeader";
    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("random_seed", self.random_seed);
        visit("map_data_size", self.map_data_size);
        visit("n_maps", self.n_maps);
        visit("padding", self.padding);
        visit("text_data_size", self.text_data_size);
        visit("start_party_pos", self.start_party_pos);
        visit("obj_list_size", self.obj_list_size);
        visit("n_records", self.n_records);
    }

    // Reads the first 44 bytes; no value is tested.
    static Result<FileHeader> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
    // 1 to 128 maps and fewer than 10001 records in all.
    bool is_plausible() const;
    // The records of all categories together.
    std::uint32_t total_records() const;
    // The size a file with this header claims at least:
    // 44 + map_data_size + 2 * (text_data_size + obj_list_size).
    std::uint64_t claimed_file_size() const;
    // Exactly 44 bytes.
    std::vector<std::uint8_t> to_bytes(ByteOrder order) const;

    bool operator==(const FileHeader&) const = default;
};

} // namespace vek_dungeon
