// Reading and writing the codec's fixed-layout records (header, map
// descriptor, object records) in a dungeon byte order. The record reader and
// writer number their byte orders differently; these helpers translate by
// meaning so that no caller does it by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "dungeon/endian.h"
#include "dungeon/error.h"
#include "support/binio/reader.h"
#include "support/binio/to_bytes.h"

namespace vek_dungeon {

// Reads one record at the reader's position; on failure the position is
// restored and the error names the field that did not fit.
template <vek_binio::Record T>
vek_binio::ReadResult<T> read_record(vek_binio::Reader& reader, ByteOrder order) {
    return vek_binio::read_record<T>(reader, to_endian(order));
}

// Reads one record from the start of `bytes`; bytes behind it are not read.
template <vek_binio::Record T>
vek_binio::ReadResult<T> parse_record(std::span<const std::uint8_t> bytes, ByteOrder order) {
    return vek_binio::parse_record<T>(bytes, to_endian(order));
}

// parse_record with the failure as the codec's RecordParse error.
template <vek_binio::Record T>
Result<T> parse_record_or_error(std::span<const std::uint8_t> bytes, ByteOrder order) {
    auto got = parse_record<T>(bytes, order);
    if (!got) return vek::unexpected(Error::record_parse(std::move(got).error()));
    return std::move(*got);
}

// The record's bytes in the given order.
template <vek_binio::Record T> std::vector<std::uint8_t> record_to_bytes(const T& record, ByteOrder order) {
    return vek_binio::to_bytes_with_endian(record, to_endian(order));
}

// Appends the record's bytes to a writer in the given order.
template <vek_binio::Record T>
void write_record(vek_binio::Writer& writer, const T& record, ByteOrder order) {
    vek_binio::write_record(writer, record, to_endian(order));
}

// The record section's fast path: every dungeon record is made of single
// bytes and 16-bit words, so once the caller has checked that all of a
// record's bytes are there, its fields are taken straight from memory through
// the same field declarations, without per-field bounds checks.
template <vek_binio::Record T> T decode_record(const std::uint8_t* bytes, ByteOrder order) {
    T out{};
    std::size_t at = 0;
    T::fields(out, [&](std::string_view, auto& field) {
        using F = std::remove_reference_t<decltype(field)>;
        static_assert(std::is_same_v<F, std::uint8_t> || std::is_same_v<F, std::uint16_t>);
        if constexpr (sizeof(F) == 1) {
            field = bytes[at];
        } else {
            const unsigned first = bytes[at];
            const unsigned second = bytes[at + 1];
            field = static_cast<F>(order == ByteOrder::Big ? (first << 8) | second : (second << 8) | first);
        }
        at += sizeof(F);
    });
    return out;
}

// Writes the record's bytes at `out`, which has room for all of them.
template <vek_binio::Record T> void encode_record(const T& record, std::uint8_t* out, ByteOrder order) {
    std::size_t at = 0;
    T::fields(record, [&](std::string_view, const auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        static_assert(std::is_same_v<F, std::uint8_t> || std::is_same_v<F, std::uint16_t>);
        if constexpr (sizeof(F) == 1) {
            out[at] = field;
        } else {
            const auto high = static_cast<std::uint8_t>(field >> 8);
            const auto low = static_cast<std::uint8_t>(field & 0xFF);
            out[at] = order == ByteOrder::Big ? high : low;
            out[at + 1] = order == ByteOrder::Big ? low : high;
        }
        at += sizeof(F);
    });
}

} // namespace vek_dungeon
