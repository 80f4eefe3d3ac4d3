// TextDatabase: the dungeon's text section as 16-bit words, each packing three
// 5-bit codes, with the decoder of one text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"

namespace vek_dungeon {

struct TextDatabase {
    std::vector<std::uint16_t> words;

    // One word per whole 2-byte pair. `count` (the header's word count) is not
    // consulted: the bytes alone decide. Never fails.
    static Result<TextDatabase> parse(std::span<const std::uint8_t> bytes, std::uint16_t count,
                                      ByteOrder order);
    // The same for callers that keep the byte order as a big-endian flag.
    static Result<TextDatabase> parse(std::span<const std::uint8_t> bytes, std::uint16_t count,
                                      bool big_endian);
    std::vector<std::uint8_t> to_bytes(ByteOrder order) const;

    // The text that begins at word `start`, up to its end code or the end of
    // the words; nothing when `start` is not below the number of words.
    // `second_table` chooses the string table of escape 30.
    std::optional<std::string> text_at(std::uint16_t start, bool second_table) const;

    bool operator==(const TextDatabase&) const = default;
};

} // namespace vek_dungeon
