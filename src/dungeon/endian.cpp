/*
 * Converts between the dungeon byte order and runs of 16-bit words. Decoding collects the header's
 * lazy word view into a list, and encoding appends two bytes per word to a buffer.
 */
#include "dungeon/endian.h"

namespace vek_dungeon {

std::string_view to_string(ByteOrder order) { return order == ByteOrder::Big ? "BE" : "LE"; }

std::vector<std::uint16_t> decode_u16_words(std::span<const std::uint8_t> bytes, ByteOrder order) {
    const auto words = decode_u16_iter(bytes, order);
    return std::vector<std::uint16_t>(words.begin(), words.end());
}

std::vector<std::uint8_t> encode_u16_words(std::span<const std::uint16_t> words, ByteOrder order) {
    std::vector<std::uint8_t> out;
    append_u16_words(out, words, order);
    return out;
}

void append_u16_words(std::vector<std::uint8_t>& out, std::span<const std::uint16_t> words, ByteOrder order) {
    std::size_t at = out.size();
    // Grows the buffer once and then fills it by index from its old end, so its earlier contents
    // stay untouched.
    out.resize(at + 2 * words.size());
    for (const std::uint16_t w : words) {
        const auto low = static_cast<std::uint8_t>(w & 0xFF);
        const auto high = static_cast<std::uint8_t>(w >> 8);
        // For example, word 0x1234 becomes 12 34 in Big order and 34 12 in Little.
        out[at] = order == ByteOrder::Big ? high : low;
        out[at + 1] = order == ByteOrder::Big ? low : high;
        at += 2;
    }
}

} // namespace vek_dungeon
