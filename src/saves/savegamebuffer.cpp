/*
 * Converts the game-state block between SaveGameBuffer fields and its 60-byte form, and carries
 * that form through the suppression encoder and decoder under a mask chosen per release.
 * placed_fields is the single table of byte places, widths and ordering that both
 * from_decoded_bytes and as_bytes walk, and the split nine-bit timer count is handled by hand
 * after it. Decoding reads masked bytes, pads them to 60 and hands them to from_decoded_bytes.
 * Encoding builds the 60 bytes with as_bytes and masks them, and the beta path writes a 16-bit
 * marker first.
 */
#include "saves/savegamebuffer.h"

#include <algorithm>

namespace vek_saves {

// Holds one mask byte per block byte, 60 in all, matching SaveGameBuffer::size. The beta table
// below covers the 56 bytes of the beta block.
const std::array<std::uint8_t, SaveGameBuffer::size> savegamebuffer_mask = {
    0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x03,
    0x00, 0x3F, 0x00, 0x03, 0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
    0x07, 0x00, 0x07, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x01, 0x03, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0x00, 0x1F, 0x03, 0xFF, 0xFF, 0xFF, 0x00,
};

const std::array<std::uint8_t, SaveGameBuffer::beta_size> savegamebuffer_beta_mask = {
    0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00, 0x1F, 0x00, 0x1F, 0x00,
    0x03, 0x00, 0x3F, 0x00, 0x03, 0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0x00, 0x07, 0x00, 0x07, 0x00, 0x03, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x01, 0x00,
    0x01, 0x03, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0x00, 0x1F, 0x03, 0xFF, 0xFF, 0xFF, 0x00,
};

namespace {

// Reads and writes the block's fields at their byte places. Fields marked
// "ordered" follow the layout (the first byte lowest in the DOS layout,
// highest in the Macintosh one); the others are little-endian in both.
class Bytes {
public:
    Bytes(std::uint8_t* data, bool big_endian) : data_(data), big_endian_(big_endian) {}

    std::uint32_t ordered(std::size_t at, std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // With n = 3 and bytes 12 34 56, the DOS layout reads 0x563412 and the Macintosh
            // layout reads 0x123456.
            const std::size_t shift = big_endian_ ? 8 * (n - 1 - i) : 8 * i;
            v |= std::uint32_t{data_[at + i]} << shift;
        }
        return v;
    }
    std::uint32_t little(std::size_t at, std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint32_t{data_[at + i]} << (8 * i);
        return v;
    }
    // Keeps only the low n bytes of v, so a wider value loses its upper bits when written.
    void put_ordered(std::size_t at, std::size_t n, std::uint32_t v) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t shift = big_endian_ ? 8 * (n - 1 - i) : 8 * i;
            data_[at + i] = static_cast<std::uint8_t>(v >> shift);
        }
    }
    void put_little(std::size_t at, std::size_t n, std::uint32_t v) {
        for (std::size_t i = 0; i < n; ++i)
            data_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

private:
    std::uint8_t* data_;
    bool big_endian_;
};

// Visits each field with its byte place, its width in bytes and whether it
// follows the layout's order; timer_count_raw (bytes 20-21) is handled apart.
template <class Self, class Visit> void placed_fields(Self& s, Visit&& visit) {
    // Bytes 3, 6, 7, 29 and 59 belong to no field, so as_bytes leaves them zero and
    // from_decoded_bytes never reads them.
    visit(s.game_tick, 0, 3, true);
    visit(s.random_seed, 4, 2, true);
    visit(s.heros_in_party_raw, 8, 2, false);
    visit(s.player_x, 10, 2, false);
    visit(s.player_y, 12, 2, false);
    visit(s.player_dir, 14, 2, false);
    visit(s.player_map, 16, 2, false);
    visit(s.active_hero_idx, 18, 2, false);
    visit(s.last_creature_tick, 22, 4, true);
    visit(s.last_action_tick, 26, 3, true);
    visit(s.move_accum, 30, 2, false);
    visit(s.move_pending, 32, 2, false);
    visit(s.move_dir, 34, 2, false);
    visit(s.unused_24, 36, 4, false);
    visit(s.weather_packed, 40, 2, false);
    visit(s.weather_data, 42, 4, false);
    visit(s.rain_ambient, 46, 1, false);
    visit(s.rain_direction, 47, 1, false);
    visit(s.rain_strength, 48, 1, false);
    visit(s.rain_sky_level, 49, 1, false);
    visit(s.rain_ground_level, 50, 1, false);
    visit(s.rain_multiplier, 51, 1, false);
    visit(s.rain_storm_ctrl, 52, 2, false);
    visit(s.rain_param_3, 54, 1, false);
    visit(s.rain_param_2, 55, 1, false);
    visit(s.rain_next_special, 56, 3, true);
}

constexpr std::size_t timer_count_at = 20;

} // namespace

SuppressionResult<SaveGameBuffer> SaveGameBuffer::from_decoded_bytes(std::span<const std::uint8_t> bytes,
                                                                     bool big_endian) {
    if (bytes.size() != size) return vek::unexpected(SuppressionError::length_mismatch(size, bytes.size()));
    // Bytes holds a writable pointer, so the const input is first copied into a local array.
    std::array<std::uint8_t, size> copy{};
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    const Bytes in(copy.data(), big_endian);
    SaveGameBuffer out;
    out.big_endian = big_endian;
    placed_fields(out, [&in](auto& field, std::size_t at, std::size_t n, bool ordered) {
        using F = std::remove_reference_t<decltype(field)>;
        // Each width in placed_fields fits the type of its field, so this cast drops no bits.
        field = static_cast<F>(ordered ? in.ordered(at, n) : in.little(at, n));
    });
    // Nine bits: DOS byte 20 holds bits 0-7, Macintosh byte 20 bits 8-1; bit 0
    // of byte 21 holds the remaining bit.
    const unsigned b20 = copy[timer_count_at];
    const unsigned b21 = copy[timer_count_at + 1] & 1u;
    // For example, a count of 0x1A5 is stored as bytes A5 01 in the DOS layout and D2 01 in the
    // Macintosh one. Only bit 0 of byte 21 is read back.
    out.timer_count_raw = static_cast<std::uint16_t>(big_endian ? (b20 << 1) | b21 : b20 | (b21 << 8));
    return out;
}

std::array<std::uint8_t, SaveGameBuffer::size> SaveGameBuffer::as_bytes() const {
    std::array<std::uint8_t, size> out{};
    Bytes bytes(out.data(), big_endian);
    placed_fields(*this, [&bytes](const auto& field, std::size_t at, std::size_t n, bool ordered) {
        if (ordered) {
            bytes.put_ordered(at, n, field);
        } else {
            bytes.put_little(at, n, field);
        }
    });
    // Only the low nine bits are kept, so byte 21 is always written as 0 or 1 with its upper seven
    // bits zero.
    const unsigned count = timer_count_raw & 0x1FFu;
    out[timer_count_at] = static_cast<std::uint8_t>(big_endian ? count >> 1 : count);
    out[timer_count_at + 1] = static_cast<std::uint8_t>(big_endian ? count & 1u : count >> 8);
    return out;
}

// Passes all 60 bytes with the retail mask, and hands the success of encode_record to vek::ensure
// with the message below.
void SaveGameBuffer::encode_to_suppression(SuppressionEncoder& encoder) const {
    const auto bytes = as_bytes();
    vek::ensure(encoder.encode_record(bytes, savegamebuffer_mask, size, 1).has_value(),
                "the game-state block fits its mask");
}

void SaveGameBuffer::encode_to_suppression_beta(SuppressionEncoder& encoder) const {
    // The marker enters the stream ahead of the block. decode_from_suppression_beta steps over
    // these two bytes by position alone.
    encoder.write_nbits(beta_marker, 16);
    // Only bytes 0-55 are encoded, so rain_next_special (bytes 56-58) does not survive a beta
    // save.
    const auto bytes = as_bytes();
    vek::ensure(encoder.encode_record(bytes, savegamebuffer_beta_mask, beta_size, 1).has_value(),
                "the beta game-state block fits its mask");
}

SuppressionResult<SaveGameBuffer> decode_savegamebuffer(SuppressionDecoder& decoder, bool big_endian,
                                                        bool beta) {
    const std::span<const std::uint8_t> mask = beta ? std::span<const std::uint8_t>(savegamebuffer_beta_mask)
                                                    : std::span<const std::uint8_t>(savegamebuffer_mask);
    auto bytes = decoder.decode_record(mask, mask.size(), 1);
    if (!bytes) return vek::unexpected(std::move(bytes).error());
    // The beta mask yields 56 bytes, and resize appends four zero bytes so from_decoded_bytes gets
    // the 60 it insists on. A result of any other length is padded or cut to 60.
    bytes->resize(SaveGameBuffer::size, 0);
    return SaveGameBuffer::from_decoded_bytes(*bytes, big_endian);
}

SuppressionResult<std::pair<SaveGameBuffer, std::size_t>>
SaveGameBuffer::decode_from_suppression(std::span<const std::uint8_t> bytes, bool big_endian) {
    SuppressionDecoder decoder(bytes);
    auto sgb = decode_savegamebuffer(decoder, big_endian, false);
    if (!sgb) return vek::unexpected(std::move(sgb).error());
    return std::pair{std::move(*sgb), decoder.pos};
}

SuppressionResult<std::pair<SaveGameBuffer, std::size_t>>
SaveGameBuffer::decode_from_suppression_beta(std::span<const std::uint8_t> bytes) {
    // The decoder starts at byte 2, past the marker, without comparing it. An input shorter than
    // two bytes starts at its end. The DOS layout is always used.
    SuppressionDecoder decoder(bytes, std::min<std::size_t>(2, bytes.size()));
    auto sgb = decode_savegamebuffer(decoder, false, true);
    if (!sgb) return vek::unexpected(std::move(sgb).error());
    return std::pair{std::move(*sgb), decoder.pos};
}

} // namespace vek_saves
