/*
 * Reads and writes the global flags, bytes and words with masks whose every bit is set, so each
 * value is stored as it is. Both directions keep the order flags, bytes, words. The words are
 * turned into bytes in the save's byte order before writing and turned back after reading. The
 * flag accessors treat the 8 flag bytes as 64 single bits and reject indexes from 64 up as an
 * internal failure.
 */
#include "saves/globals.h"

#include <algorithm>

#include <fmt/format.h>

#include "dungeon/endian.h"
#include "support/internal_failure.h"

namespace vek_saves {

namespace {

// All-ones masks for a 1-byte unit and a 2-byte unit: no bit of a unit is suppressed.
constexpr std::array<std::uint8_t, 1> full_byte_mask = {0xFF};
constexpr std::array<std::uint8_t, 2> full_word_mask = {0xFF, 0xFF};

void check_flag_index(std::size_t v) {
    if (v >= GlobalFlags::count) vek::fail_internal(fmt::format("var must be in 0..64, got {}", v));
}

// Every bit stored: the bytes go through the writer as they are.
void encode_full(SuppressionEncoder& encoder, std::span<const std::uint8_t> bytes) {
    // Writes the bytes as 1-byte units, one unit per byte. If the encoder reports a failure, it is
    // treated as a broken invariant rather than returned.
    vek::ensure(encoder.encode_record(bytes, full_byte_mask, 1, bytes.size()).has_value(),
                "global bytes fit their mask");
}

} // namespace

bool GlobalFlags::flag(std::size_t v) const {
    check_flag_index(v);
    // Flag 13, for example, is bit 5 of byte 1.
    return (bytes[v / 8] >> (v & 7) & 1) != 0;
}

void GlobalFlags::set_flag(std::size_t v, bool value) {
    check_flag_index(v);
    const auto bit = static_cast<std::uint8_t>(1u << (v & 7));
    // Sets or clears only the one bit and leaves the other seven flags of the byte as they were.
    bytes[v / 8] = static_cast<std::uint8_t>(value ? bytes[v / 8] | bit : bytes[v / 8] & ~bit);
}

void GlobalFlags::encode_to(SuppressionEncoder& encoder) const { encode_full(encoder, bytes); }

void GlobalBytes::encode_to(SuppressionEncoder& encoder) const { encode_full(encoder, bytes); }

void GlobalWords::encode_to(SuppressionEncoder& encoder, bool big_endian) const {
    // The 64 words become 128 bytes in the chosen order. These are then written as 64 units of 2
    // bytes.
    const auto raw =
        vek_dungeon::encode_u16_words(words, vek_dungeon::byte_order_from_big_endian(big_endian));
    vek::ensure(encoder.encode_record(raw, full_word_mask, 2, words.size()).has_value(),
                "global words fit their mask");
}

SuppressionResult<std::tuple<GlobalFlags, GlobalBytes, GlobalWords>>
decode_globals(SuppressionDecoder& decoder, bool big_endian) {
    GlobalFlags flags;
    GlobalBytes bytes;
    GlobalWords words;
    // Reads 8 one-byte units; a decoder error ends the whole read before the bytes or words are
    // touched.
    auto flag_bytes = decoder.decode_record(full_byte_mask, 1, flags.bytes.size());
    if (!flag_bytes) return vek::unexpected(std::move(flag_bytes).error());
    std::copy(flag_bytes->begin(), flag_bytes->end(), flags.bytes.begin());
    auto byte_values = decoder.decode_record(full_byte_mask, 1, bytes.bytes.size());
    if (!byte_values) return vek::unexpected(std::move(byte_values).error());
    std::copy(byte_values->begin(), byte_values->end(), bytes.bytes.begin());
    auto raw = decoder.decode_record(full_word_mask, 2, words.words.size());
    if (!raw) return vek::unexpected(std::move(raw).error());
    // The 128 raw bytes are paired back into words with the same byte order encode_to used. A
    // mismatched order would swap the bytes of every word.
    const auto decoded =
        vek_dungeon::decode_u16_iter(*raw, vek_dungeon::byte_order_from_big_endian(big_endian));
    std::copy(decoded.begin(), decoded.end(), words.words.begin());
    return std::tuple{flags, bytes, words};
}

// The order must mirror decode_globals, since the stream has no tags to tell the sections apart.
void encode_globals(const GlobalFlags& flags, const GlobalBytes& bytes, const GlobalWords& words,
                    SuppressionEncoder& encoder, bool big_endian) {
    flags.encode_to(encoder);
    bytes.encode_to(encoder);
    words.encode_to(encoder, big_endian);
}

} // namespace vek_saves
