// The CODE hunk (type 0x12): the module's code, stored as it is or compressed
// as a nibble stream against a table of 1920 frequent 16-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ftl/error.h"
#include "support/result.h"

namespace vek_ftl {

// "R#R#", the word count N (u32), the 1920-word table, then the stream.
inline constexpr std::size_t code_table_words = 1920;
inline constexpr std::size_t code_stream_offset = 8 + 2 * code_table_words;

class Code {
public:
    explicit Code(std::span<const std::uint8_t> payload) : payload_(payload) {}

    std::span<const std::uint8_t> payload() const { return payload_; }
    // True when the payload begins with "R#R#"; compression is recognised by
    // these four bytes alone.
    bool is_compressed() const;
    // The code bytes, which must have exactly the expected length.
    vek::Result<std::vector<std::uint8_t>, Error> decompress(std::uint64_t expected_len) const;

private:
    std::span<const std::uint8_t> payload_;
};

// Decodes a compressed payload into its 2 × N bytes, each word high byte first.
vek::Result<std::vector<std::uint8_t>, Error> decompress_nibble_stream(std::span<const std::uint8_t> payload);

} // namespace vek_ftl
