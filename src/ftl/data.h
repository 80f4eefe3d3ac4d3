// The DATA hunk (type 0x11): a 10-byte head, the zero-run coded area 1 and
// area 2, a list of big-endian 16-bit relocation offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ftl/error.h"
#include "support/result.h"

namespace vek_ftl {

class Data {
public:
    static constexpr std::size_t head_size = 10;

    // Checks the size rules: the payload is exactly the head and both areas,
    // and area 2 holds whole 16-bit entries.
    static vek::Result<Data, Error> parse(std::span<const std::uint8_t> payload);

    std::uint16_t unknown() const;
    std::span<const std::uint8_t> area1() const;
    std::span<const std::uint8_t> area2() const;
    std::vector<std::uint16_t> reloc_offsets() const;
    // Area 1 decoded; the caller supplies the length it expects.
    vek::Result<std::vector<std::uint8_t>, Error> decompress_area1(std::uint64_t expected_len) const;

private:
    Data(std::span<const std::uint8_t> payload, std::uint32_t area1_len, std::uint32_t area2_len)
        : payload_(payload), area1_len_(area1_len), area2_len_(area2_len) {}

    std::span<const std::uint8_t> payload_;
    std::uint32_t area1_len_;
    std::uint32_t area2_len_;
};

// Decodes zero-run coded bytes into exactly `expected_len` bytes: a word
// 0x0000 followed by a count c stands for c + 2 zero bytes, any other word for
// itself, and an odd last byte for itself.
vek::Result<std::vector<std::uint8_t>, Error> decompress_zero_run(std::span<const std::uint8_t> coded,
                                                                  std::uint64_t expected_len);

} // namespace vek_ftl
