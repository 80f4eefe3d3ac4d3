#include "ftl/code.h"

#include <algorithm>
#include <array>

#include "ftl/big_endian.h"
#include "ftl/ftl.h"

namespace vek_ftl {

namespace {

constexpr std::array<std::uint8_t, 4> code_magic = {'R', '#', 'R', '#'};
constexpr unsigned literal_nibble = 15;
// Three-nibble codes v, a, b name entry v × 256 + a × 16 + b − 1920; with v
// from 8 to 14 that covers entries 128 to 1919, so no code leaves the table.
constexpr unsigned long_code_bias = 1920;

bool starts_with_magic(std::span<const std::uint8_t> payload) {
    return payload.size() >= code_magic.size() &&
           std::equal(code_magic.begin(), code_magic.end(), payload.begin());
}

// Reads nibbles high half first from a byte stream, refusing to step past it.
class NibbleReader {
public:
    explicit NibbleReader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // True when the next `count` nibbles are all inside the stream.
    bool has(std::size_t count) const { return count <= 2 * stream_.size() - pos_; }
    unsigned next() {
        const std::uint8_t byte = stream_[pos_ / 2];
        const unsigned nibble = pos_ % 2 == 0 ? byte >> 4 : byte & 0x0F;
        ++pos_;
        return nibble;
    }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t pos_ = 0;
};

// Decodes one code into its word, or nothing when the stream ends inside it.
std::optional<std::uint16_t> next_word(NibbleReader& nibbles,
                                       const std::array<std::uint16_t, code_table_words>& table) {
    if (!nibbles.has(2)) return std::nullopt;
    const unsigned v = nibbles.next();
    if (v < 8) return table[v * 16 + nibbles.next()];
    if (v < literal_nibble) {
        if (!nibbles.has(2)) return std::nullopt;
        const unsigned a = nibbles.next();
        const unsigned index = v * 256 + a * 16 + nibbles.next() - long_code_bias;
        vek::ensure(index < code_table_words, "CODE: table index outside the table");
        return table[index];
    }
    if (!nibbles.has(4)) return std::nullopt;
    unsigned word = 0;
    for (int i = 0; i < 4; ++i)
        word = word << 4 | nibbles.next();
    return static_cast<std::uint16_t>(word);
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

    std::vector<std::uint8_t> out;
    out.reserve(2 * std::size_t{n_words});
    NibbleReader nibbles(stream);
    for (std::uint32_t k = 0; k < n_words; ++k) {
        const auto word = next_word(nibbles, table);
        if (!word) return vek::unexpected(Error::nibble_stream_ended());
        out.push_back(static_cast<std::uint8_t>(*word >> 8));
        out.push_back(static_cast<std::uint8_t>(*word & 0xFF));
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
