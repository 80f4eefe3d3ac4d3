#include "ftl/code.h"

#include <algorithm>
#include <array>

#include "ftl/big_endian.h"
#include "ftl/ftl.h"

namespace vek_ftl {

namespace {

constexpr std::array<std::uint8_t, 4> code_magic = {'R', '#', 'R', '#'};
constexpr unsigned literal_nibble = 15;

bool starts_with_magic(std::span<const std::uint8_t> payload) {
    return payload.size() >= code_magic.size() &&
           std::equal(code_magic.begin(), code_magic.end(), payload.begin());
}

// How a table index is taken from the five-nibble window v a b c d:
// two-nibble codes name entry v a, three-nibble codes entry v a b − 1920.
constexpr std::array<std::uint8_t, 16> index_shift = {12, 12, 12, 12, 12, 12, 12, 12, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr std::array<std::uint16_t, 16> index_bias = {0,    0,    0,    0,    0,    0,    0,    0,
                                                      1920, 1920, 1920, 1920, 1920, 1920, 1920, 1920};

// The length in nibbles of a code opening with v: 2, 3, or 5 for a literal.
constexpr unsigned code_length(unsigned v) { return 2 + (v >= 8 ? 1 : 0) + (v == literal_nibble ? 2 : 0); }

// The five nibbles from nibble position p on, in bits 19 to 0, with zeros for
// nibbles past the end of the stream.
std::uint32_t nibble_window(std::span<const std::uint8_t> stream, std::size_t p) {
    const std::size_t at = p / 2;
    std::uint32_t bytes = 0;
    if (at + 4 <= stream.size()) {
        bytes = detail::load_be32(stream, at);
    } else {
        for (std::size_t i = 0; i < 4; ++i)
            bytes = bytes << 8 | (at + i < stream.size() ? stream[at + i] : 0u);
    }
    return bytes >> (p % 2 == 0 ? 12 : 8) & 0xFFFFF;
}

// The word of the code whose nibbles open `window`.
std::uint16_t code_word(std::uint32_t window, unsigned v,
                        const std::array<std::uint16_t, code_table_words>& table) {
    const std::uint32_t index = (window >> index_shift[v]) - index_bias[v];
    // Only a literal's window can name an index past the table; it is not used.
    const std::uint16_t from_table = table[std::min<std::uint32_t>(index, code_table_words - 1)];
    const auto literal = static_cast<std::uint16_t>(window & 0xFFFF);
    return v == literal_nibble ? literal : from_table;
}

} // namespace

vek::Result<std::vector<std::uint8_t>, Error>
decompress_nibble_stream(std::span<const std::uint8_t> payload) {
    if (payload.size() < code_stream_offset)
        return vek::unexpected(Error::hunk_too_short(code_stream_offset, payload.size()));
    if (!starts_with_magic(payload)) return vek::unexpected(Error::bad_magic());
    const std::uint32_t n_words = detail::load_be32(payload, 4);
    const auto stream = payload.subspan(code_stream_offset);
    // Every code takes at least one byte's worth of nibbles, so this also
    // bounds the reservation below by the input's size.
    if (stream.size() < n_words) return vek::unexpected(Error::nibble_stream_ended());

    std::array<std::uint16_t, code_table_words> table{};
    for (std::size_t i = 0; i < code_table_words; ++i)
        table[i] = detail::load_be16(payload, 8 + 2 * i);

    // Two-nibble codes reach entries 0 to 127 and three-nibble codes 128 to
    // 1919, so no code leaves the table.
    std::vector<std::uint8_t> out(2 * std::size_t{n_words});
    const std::size_t total_nibbles = 2 * stream.size();
    std::size_t p = 0;
    for (std::size_t k = 0; k < n_words; ++k) {
        const std::uint32_t window = nibble_window(stream, p);
        const unsigned v = window >> 16;
        if (code_length(v) > total_nibbles - p) return vek::unexpected(Error::nibble_stream_ended());
        const std::uint16_t word = code_word(window, v, table);
        out[2 * k] = static_cast<std::uint8_t>(word >> 8);
        out[2 * k + 1] = static_cast<std::uint8_t>(word & 0xFF);
        p += code_length(v);
    }
    return out;
}

bool Code::is_compressed() const { return starts_with_magic(payload_); }

vek::Result<std::vector<std::uint8_t>, Error> Code::decompress(std::uint64_t expected_len) const {
    if (!is_compressed()) {
        // Stored as it is, whatever a short payload holds.
        if (payload_.size() != expected_len)
            return vek::unexpected(Error::decompressed_size_mismatch(expected_len, payload_.size()));
        return std::vector<std::uint8_t>(payload_.begin(), payload_.end());
    }
    auto decoded = decompress_nibble_stream(payload_);
    if (decoded && decoded->size() != expected_len)
        return vek::unexpected(Error::decompressed_size_mismatch(expected_len, decoded->size()));
    return decoded;
}

vek::Result<Code, Error> Ftl::code() const {
    const auto payload = hunk_by_type(code_hunk_type);
    if (!payload) return vek::unexpected(Error::missing_hunk(code_hunk_type));
    return Code(*payload);
}

} // namespace vek_ftl
