/*
 * Implements the save bit coder and its error values. The reader pulls bits most significant first
 * from a borrowed span, and the writer gathers bits in `cur` and pushes each finished byte. Both
 * keep fewer than eight pending bits between calls. decode_record and encode_record walk a
 * record's bytes beside the matching mask byte: a zero mask byte moves no bits, 0xFF moves a whole
 * byte through the byte path, and any other mask moves one bit per set mask bit.
 * splice_remaining_from lets an encoder append the tail of an existing stream behind freshly
 * encoded bits, and finish() pads the last byte.
 */
#include "saves/suppression.h"

#include <fmt/format.h>

#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_saves {

// ---- errors -----------------------------------------------------------------

SuppressionError SuppressionError::mask_too_short(std::size_t expected, std::size_t got) {
    // The private constructor takes the kind, then the expected count as `first_` and the count
    // got as `second_`.
    return {Kind::MaskTooShort, expected, got};
}

// `output_byte` is the index in the decoded output at which the input ran out, so `second_` stays
// zero.
SuppressionError SuppressionError::unexpected_end(std::size_t output_byte) {
    return {Kind::UnexpectedEnd, output_byte, 0};
}

SuppressionError SuppressionError::source_too_short(std::uint64_t need, std::uint64_t got) {
    return {Kind::SourceTooShort, need, got};
}

SuppressionError SuppressionError::length_mismatch(std::size_t expected, std::size_t got) {
    return {Kind::LengthMismatch, expected, got};
}

// The constructor takes only numbers, so the field name is set on the built value.
SuppressionError SuppressionError::missing_field(std::string_view field) {
    SuppressionError e(Kind::MissingField, 0, 0);
    e.field_ = field;
    return e;
}

SuppressionError SuppressionError::depth_exceeded(std::size_t limit) {
    return {Kind::DepthExceeded, limit, 0};
}

SuppressionError SuppressionError::unencodable(std::string field, std::string detail) {
    SuppressionError e(Kind::Unencodable, 0, 0);
    e.field_ = std::move(field);
    e.detail_ = std::move(detail);
    return e;
}

SuppressionError SuppressionError::chains_too_long(std::uint64_t budget) {
    return {Kind::ChainsTooLong, budget, 0};
}

// For example, the field "rec_type" with the prefix "records[0]" becomes "records[0].rec_type",
// the field "[3].x" with "tile_chains" becomes "tile_chains[3].x", and an empty field becomes just
// the prefix.
SuppressionError SuppressionError::within(std::string_view prefix) && {
    if (kind_ == Kind::Unencodable) {
        const bool index = !field_.empty() && field_.front() == '[';
        field_ = fmt::format("{}{}{}", prefix, index || field_.empty() ? "" : ".", field_);
    }
    return std::move(*this);
}

std::string SuppressionError::message() const {
    switch (kind_) {
    case Kind::MaskTooShort:
        return fmt::format("mask too short: expected {} bytes, got {}", first_, second_);
    case Kind::UnexpectedEnd:
        return fmt::format("unexpected end of compressed input at output byte {}", first_);
    case Kind::SourceTooShort:
        return fmt::format("source buffer too short: need {} bytes, got {}", first_, second_);
    case Kind::LengthMismatch:
        return fmt::format("size mismatch: expected {} bytes, got {}", first_, second_);
    case Kind::MissingField:
        return fmt::format("missing required record field `{}` during encode", field_);
    case Kind::DepthExceeded:
        return fmt::format("checkcode chain recursion exceeded depth limit {}", first_);
    case Kind::Unencodable:
        return fmt::format("cannot encode `{}`: {}", field_, detail_);
    case Kind::ChainsTooLong:
        return fmt::format("the object chains of the save's tiles take more than {} steps to follow; "
                           "their object lists are shared or loop",
                           first_);
    }
    // Reached only for a kind outside the listed enumerators, since each of them returns above.
    vek::fail_internal("unknown SuppressionError kind");
}

// ---- reader -----------------------------------------------------------------

std::optional<bool> SuppressionDecoder::read_1bit() {
    // A new byte is loaded only when `cur` is spent. At the end of input nothing changes, so a
    // failed read consumes nothing.
    if (bits_left == 0) {
        if (pos >= data.size()) return std::nullopt;
        cur = data[pos++];
        bits_left = 8;
    }
    // The shift brings the next unread bit to the top and fills the low bits with zeros, which
    // read_byte relies on when it ORs in the next byte.
    const bool bit = (cur & 0x80) != 0;
    cur = static_cast<std::uint8_t>(cur << 1);
    --bits_left;
    return bit;
}

std::optional<std::uint16_t> SuppressionDecoder::read_nbits(unsigned n) {
    // The value is 16 bits wide, so more bits would be shifted out.
    vek::ensure(n <= 16, "read_nbits takes at most 16 bits");
    std::uint16_t value = 0;
    for (unsigned i = 0; i < n; ++i) {
        const auto bit = read_1bit();
        if (!bit) return std::nullopt;
        // Each new bit enters at bit 0 and pushes earlier ones up. Reading 1, 0, 1 with n = 3
        // gives 0b101 = 5.
        value = static_cast<std::uint16_t>((unsigned{value} << 1) | (*bit ? 1u : 0u));
    }
    return value;
}

// The bits below the unread ones in `cur` are always zero, so a whole byte
// is the unread top of `cur` joined with the top of the next stream byte.
std::optional<std::uint8_t> SuppressionDecoder::read_byte() {
    // `cur` holds at most seven unread bits, so a whole byte always needs one more stream byte.
    if (pos >= data.size()) {
        // The unread bits of `cur` are consumed: the reader ends at the end.
        cur = 0;
        bits_left = 0;
        return std::nullopt;
    }
    const std::uint8_t next = data[pos++];
    // When aligned, the stream byte is the result as it stands, and `cur` stays zero.
    if (bits_left == 0) return next;
    // Suppose bits_left = 3, cur = 10100000 and next = 11001100. Then the byte is 10100000 |
    // 00011001 = 10111001, and `cur` becomes 10000000, holding next's low three bits at the top.
    // bits_left stays 3, because eight bits were taken and eight added.
    const auto byte = static_cast<std::uint8_t>(cur | (next >> bits_left));
    cur = static_cast<std::uint8_t>(next << (8 - bits_left));
    return byte;
}

SuppressionResult<std::vector<std::uint8_t>>
SuppressionDecoder::decode_record(std::span<const std::uint8_t> mask, std::size_t size, std::size_t count) {
    // The mask is checked before the output is allocated.
    if (mask.size() < size) return vek::unexpected(SuppressionError::mask_too_short(size, mask.size()));
    // The product size × count goes through the checked multiply. The output starts zero-filled,
    // so bits under clear mask bits read back as zero.
    std::vector<std::uint8_t> out(vek::mul_or_fail(size, count));
    // `at` runs across all records, so an UnexpectedEnd position counts from the start of the
    // whole output.
    std::size_t at = 0;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t j = 0; j < size; ++j, ++at) {
            // The same `size` mask bytes are reused for every record.
            const std::uint8_t m = mask[j];
            if (m == 0) continue;
            // A full mask byte takes the byte path, which gives the same result as eight
            // single-bit reads.
            if (m == 0xFF) {
                const auto byte = read_byte();
                if (!byte) return vek::unexpected(SuppressionError::unexpected_end(at));
                out[at] = *byte;
                continue;
            }
            // For a mask of 0x3F, six bits land in positions 5 to 0 and bits 7 and 6 stay zero:
            // the stream bits 1, 0, 1, 1, 0, 1 give 0x2D.
            std::uint8_t byte = 0;
            for (int bit = 7; bit >= 0; --bit) {
                if ((m >> bit & 1) == 0) continue;
                const auto got = read_1bit();
                if (!got) return vek::unexpected(SuppressionError::unexpected_end(at));
                if (*got) byte = static_cast<std::uint8_t>(byte | (1u << bit));
            }
            out[at] = byte;
        }
    }
    return out;
}

// ---- writer -----------------------------------------------------------------

void SuppressionEncoder::write_1bit(bool bit) {
    // The newest bit enters at bit 0, so when eight are gathered the first one written is the top
    // bit of the pushed byte.
    writer_.cur = static_cast<std::uint8_t>((unsigned{writer_.cur} << 1) | (bit ? 1u : 0u));
    if (++writer_.nbits == 8) {
        writer_.bytes.push_back(writer_.cur);
        writer_.cur = 0;
        writer_.nbits = 0;
    }
}

void SuppressionEncoder::write_nbits(std::uint16_t value, unsigned n) {
    vek::ensure(n <= 16, "write_nbits takes at most 16 bits");
    // Counting i down from n writes the highest requested bit first: value 5 with n = 3 writes 1,
    // 0, 1.
    for (unsigned i = n; i > 0; --i)
        write_1bit((value >> (i - 1) & 1) != 0);
}

// Eight bits at once: the gathered bits fill the top of one output byte and
// the byte's low bits stay gathered.
void SuppressionEncoder::write_byte(std::uint8_t byte) {
    const unsigned n = writer_.nbits;
    if (n == 0) {
        writer_.bytes.push_back(byte);
        return;
    }
    // With n = 3, cur = 101 and byte = 11001100, the output is 10100000 | 00011001 = 10111001 and
    // `cur` keeps 100. nbits stays 3, which matches the reader's read_byte.
    writer_.bytes.push_back(static_cast<std::uint8_t>((writer_.cur << (8 - n)) | (byte >> n)));
    writer_.cur = static_cast<std::uint8_t>(byte & ((1u << n) - 1));
}

SuppressionResult<void> SuppressionEncoder::encode_record(std::span<const std::uint8_t> data,
                                                          std::span<const std::uint8_t> mask,
                                                          std::size_t size, std::size_t count) {
    // Data length is checked before the mask, and both are checked before any bit is written, so a
    // failure leaves the encoder as it was.
    const std::size_t need = vek::mul_or_fail(size, count);
    if (data.size() < need) return vek::unexpected(SuppressionError::source_too_short(need, data.size()));
    if (mask.size() < size) return vek::unexpected(SuppressionError::mask_too_short(size, mask.size()));
    std::size_t at = 0;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t j = 0; j < size; ++j, ++at) {
            const std::uint8_t m = mask[j];
            const std::uint8_t b = data[at];
            // A zero mask byte needs no case of its own: the bit loop below writes nothing for it.
            if (m == 0xFF) {
                write_byte(b);
                continue;
            }
            for (int bit = 7; bit >= 0; --bit) {
                if ((m >> bit & 1) != 0) write_1bit((b >> bit & 1) != 0);
            }
        }
    }
    return {};
}

SuppressionResult<void> SuppressionEncoder::splice_remaining_from(std::span<const std::uint8_t> data,
                                                                  std::uint64_t start_bit) {
    // The checked multiply gives the source length in bits. A start exactly at the end passes and
    // appends nothing.
    const std::uint64_t total = vek::mul_or_fail<std::uint64_t>(data.size(), 8);
    if (total < start_bit) return vek::unexpected(SuppressionError::source_too_short(start_bit, total));
    auto byte = static_cast<std::size_t>(start_bit / 8);
    const auto skip = static_cast<unsigned>(start_bit % 8);
    // For start_bit = 13, byte is 1 and skip is 5, so bits 2 to 0 of data[1] are written singly
    // and copying goes on from data[2].
    if (skip != 0) {
        for (int bit = 7 - static_cast<int>(skip); bit >= 0; --bit)
            write_1bit((data[byte] >> bit & 1) != 0);
        ++byte;
    }
    const auto rest = data.subspan(byte);
    // An aligned writer can append the remaining bytes in bulk.
    if (writer_.nbits == 0) {
        writer_.bytes.insert(writer_.bytes.end(), rest.begin(), rest.end());
        return {};
    }
    // Otherwise each byte must be shifted across the pending bits one by one.
    writer_.bytes.reserve(writer_.bytes.size() + rest.size());
    for (const std::uint8_t b : rest)
        write_byte(b);
    return {};
}

std::vector<std::uint8_t> SuppressionEncoder::finish() && {
    // With three pending bits 101 the padded last byte is 10100000.
    if (writer_.nbits > 0)
        writer_.bytes.push_back(static_cast<std::uint8_t>(writer_.cur << (8 - writer_.nbits)));
    // Resetting leaves the moved-from encoder with no pending bits.
    writer_.cur = 0;
    writer_.nbits = 0;
    return std::move(writer_.bytes);
}

// ---- slice level --------------------------------------------------------------

namespace suppression {

SuppressionResult<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> data,
                                                    std::span<const std::uint8_t> mask, std::size_t size,
                                                    std::size_t count) {
    SuppressionDecoder reader(data);
    return reader.decode_record(mask, size, count);
}

SuppressionResult<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> data,
                                                    std::span<const std::uint8_t> mask, std::size_t size,
                                                    std::size_t count) {
    // Checking here, before encode_record's own data check, reports a short mask even when the
    // data is short too.
    if (mask.size() < size) return vek::unexpected(SuppressionError::mask_too_short(size, mask.size()));
    SuppressionEncoder writer;
    if (auto r = writer.encode_record(data, mask, size, count); !r)
        return vek::unexpected(std::move(r).error());
    return std::move(writer).finish();
}

} // namespace suppression

} // namespace vek_saves
