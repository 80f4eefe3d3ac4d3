// Reads a PNG file back for tests: the chunk types in file order (walked by
// hand) and the header, palette, transparency and pixels as libspng decodes
// them. Compressed bytes are never compared.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vek_tests {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
    // The chunk types in order, with consecutive IDAT chunks shown once.
    std::vector<std::string> chunks;
    // RGB bytes for colour type 2, the indices for colour type 3.
    std::vector<std::uint8_t> pixels;
    // Indexed files: 3 bytes per palette colour, and the tRNS alpha bytes.
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> alpha;
    // Empty when the file decodes; else what went wrong.
    std::string error;
};

DecodedPng decode_png(std::span<const std::uint8_t> file);

} // namespace vek_tests
