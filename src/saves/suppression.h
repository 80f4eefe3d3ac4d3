// The masked bit coder in which a save's bit stream is written. A record of n
// bytes goes through an n-byte mask: for every set mask bit the stream holds
// the record's bit at that place; bits under a clear mask bit are not stored
// and read back as zero. Bits are taken most significant first within every
// byte, from the mask and from the stream alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/result.h"

namespace vek_saves {

// The error of every bit-stream operation of the save codec. No cause.
//
// Beside the six kinds of the coder itself, two carry the record stream's own
// refusals: Unencodable names a field of a decoded record stream (by its path
// from the stream, e.g. `tile_chains[3].appended_records.records[0].rec_type`)
// whose value the encoder would write as bits that read back as something
// else, or the section of the save (e.g. `map_data`) that a written file
// would not read back whole; ChainsTooLong stops a pass over the tile chains whose object
// lists, shared or looping, would take more steps to follow than the save
// has objects and tiles to justify.
class SuppressionError final : public vek::Error {
public:
    enum class Kind {
        MaskTooShort,
        UnexpectedEnd,
        SourceTooShort,
        LengthMismatch,
        MissingField,
        DepthExceeded,
        Unencodable,
        ChainsTooLong,
    };

    static SuppressionError mask_too_short(std::size_t expected, std::size_t got);
    static SuppressionError unexpected_end(std::size_t output_byte);
    static SuppressionError source_too_short(std::uint64_t need, std::uint64_t got);
    static SuppressionError length_mismatch(std::size_t expected, std::size_t got);
    // `field` names a record field of the code, never input.
    static SuppressionError missing_field(std::string_view field);
    static SuppressionError depth_exceeded(std::size_t limit);
    // "cannot encode `{field}`: {detail}"; neither quotes input.
    static SuppressionError unencodable(std::string field, std::string detail);
    static SuppressionError chains_too_long(std::uint64_t budget);

    // An Unencodable error whose field path gains `prefix` in front (joined
    // with a dot unless the path starts with an index); any other kind is
    // returned unchanged.
    SuppressionError within(std::string_view prefix) &&;

    Kind kind() const { return kind_; }
    // expected, output_byte, need or limit.
    std::uint64_t first() const { return first_; }
    // got.
    std::uint64_t second() const { return second_; }
    const std::string& field() const { return field_; }
    const std::string& detail() const { return detail_; }

    std::string message() const override;

    bool operator==(const SuppressionError& other) const {
        return kind_ == other.kind_ && first_ == other.first_ && second_ == other.second_ &&
               field_ == other.field_ && detail_ == other.detail_;
    }

private:
    SuppressionError(Kind kind, std::uint64_t first, std::uint64_t second)
        : kind_(kind), first_(first), second_(second) {}

    Kind kind_;
    std::uint64_t first_;
    std::uint64_t second_;
    std::string field_;
    std::string detail_;
};

template <class T> using SuppressionResult = vek::Result<T, SuppressionError>;

// A bit reader over borrowed bytes. `pos` is the next unread byte, `cur` the
// current byte with its unread bits shifted to the top, `bits_left` how many
// of them are unread (0 to 7 between calls).
struct SuppressionDecoder {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    std::uint8_t cur = 0;
    unsigned bits_left = 0;

    explicit SuppressionDecoder(std::span<const std::uint8_t> bytes, std::size_t start = 0)
        : data(bytes), pos(start) {}

    // The next bit, or nothing at the end of the input (the state unchanged).
    std::optional<bool> read_1bit();
    // n (0 to 16) bits, the first read most significant; nothing when the
    // input runs out, with the bits read until then consumed.
    std::optional<std::uint16_t> read_nbits(unsigned n);
    // `count` records of `size` bytes through the first `size` bytes of `mask`.
    SuppressionResult<std::vector<std::uint8_t>> decode_record(std::span<const std::uint8_t> mask,
                                                               std::size_t size, std::size_t count);

    // Bits consumed so far, counted from the first bit of `data`.
    std::uint64_t bit_position() const { return std::uint64_t{pos} * 8 - bits_left; }

private:
    // The 8 bits of the next stream byte, or nothing at the end.
    std::optional<std::uint8_t> read_byte();
};

// Finished bytes, then the bits gathered so far (the newest in bit 0).
struct BitWriter {
    std::vector<std::uint8_t> bytes;
    std::uint8_t cur = 0;
    unsigned nbits = 0;
};

// A bit writer; its output is taken with finish().
class SuppressionEncoder {
public:
    void write_1bit(bool bit);
    // Bits n - 1 down to 0 of `value`, most significant first (n from 0 to 16).
    void write_nbits(std::uint16_t value, unsigned n);
    // `count` records of `size` bytes from `data` through `mask`; both are
    // checked before anything is written.
    SuppressionResult<void> encode_record(std::span<const std::uint8_t> data,
                                          std::span<const std::uint8_t> mask, std::size_t size,
                                          std::size_t count);
    // Every bit of `data` from bit `start_bit` on (most significant first in
    // each byte). A start beyond the data is SourceTooShort, both numbers
    // counted in bits.
    SuppressionResult<void> splice_remaining_from(std::span<const std::uint8_t> data,
                                                  std::uint64_t start_bit);
    // The bytes, a partial last byte left-aligned with zero low bits.
    std::vector<std::uint8_t> finish() &&;

    // Bits written so far.
    std::uint64_t bit_count() const { return std::uint64_t{writer_.bytes.size()} * 8 + writer_.nbits; }
    const BitWriter& writer() const { return writer_; }

private:
    void write_byte(std::uint8_t byte);

    BitWriter writer_;
};

// `count` records of `size` bytes through `mask`, each turned into a T by
// `make` (bytes to SuppressionResult<T>); the first error ends the list.
template <class T, class Make>
SuppressionResult<std::vector<T>> decode_each(SuppressionDecoder& decoder, std::size_t count,
                                              std::span<const std::uint8_t> mask, std::size_t size,
                                              Make make) {
    std::vector<T> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto bytes = decoder.decode_record(mask, size, 1);
        if (!bytes) return vek::unexpected(std::move(bytes).error());
        auto record = make(*bytes);
        if (!record) return vek::unexpected(std::move(record).error());
        out.push_back(std::move(*record));
    }
    return out;
}

namespace suppression {

// decode_record on a new reader over `data`, from its first bit.
SuppressionResult<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> data,
                                                    std::span<const std::uint8_t> mask, std::size_t size,
                                                    std::size_t count);
// encode_record into a new writer, finished. The mask is checked before the data.
SuppressionResult<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> data,
                                                    std::span<const std::uint8_t> mask, std::size_t size,
                                                    std::size_t count);

} // namespace suppression

} // namespace vek_saves
