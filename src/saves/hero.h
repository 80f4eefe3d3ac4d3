// Champion: the record of one party member as a save stores it, 263 bytes kept
// raw with accessors for the names and setters for the eight statistics. The
// DOS and Macintosh releases lay the record out differently (places, byte
// order and masks); the DOS beta 0.9 uses the DOS places with a mask of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "saves/suppression.h"

namespace vek_saves::hero {

struct Champion {
    static constexpr std::size_t size = 263;
    static constexpr std::size_t name1_at = 0;
    static constexpr std::size_t name1_size = 8;
    static constexpr std::size_t name2_at = 8;
    static constexpr std::size_t name2_size = 20;

    // True: the Macintosh layout.
    bool big_endian = false;
    std::array<std::uint8_t, size> raw{};

    // Of 263 bytes, else LengthMismatch (expected 263).
    static SuppressionResult<Champion> from_decoded_bytes(std::span<const std::uint8_t> bytes,
                                                          bool big_endian);

    std::span<const std::uint8_t, name1_size> name1() const {
        return std::span(raw).subspan<name1_at, name1_size>();
    }
    std::span<const std::uint8_t, name2_size> name2() const {
        return std::span(raw).subspan<name2_at, name2_size>();
    }
    std::span<std::uint8_t, name1_size> name1_mut() { return std::span(raw).subspan<name1_at, name1_size>(); }
    std::span<std::uint8_t, name2_size> name2_mut() { return std::span(raw).subspan<name2_at, name2_size>(); }

    // Each writes the value at the statistic's place for the record's layout,
    // in its byte order.
    void set_cur_hp(std::uint16_t value);
    void set_max_hp(std::uint16_t value);
    void set_cur_stamina(std::uint16_t value);
    void set_max_stamina(std::uint16_t value);
    void set_cur_mp(std::uint16_t value);
    void set_max_mp(std::uint16_t value);
    void set_food(std::uint16_t value);
    void set_water(std::uint16_t value);

    // The 16-bit value at byte `at` in the record's byte order.
    std::uint16_t word_at(std::size_t at) const;
    void set_word_at(std::size_t at, std::uint16_t value);

    // The 263 bytes through the DOS or the Macintosh mask, by big_endian.
    void encode_to_suppression(SuppressionEncoder& encoder) const;

    bool operator==(const Champion&) const = default;
};

// The places of the 16-bit statistics in each layout.
struct StatPlaces {
    std::size_t heroflag;
    std::size_t cur_hp;
    std::size_t max_hp;
    std::size_t cur_stamina;
    std::size_t max_stamina;
    std::size_t cur_mp;
    std::size_t max_mp;
    std::size_t food;
    std::size_t water;
};
inline constexpr StatPlaces dos_places{50, 54, 56, 58, 60, 62, 64, 68, 70};
inline constexpr StatPlaces mac_places{48, 52, 54, 56, 58, 60, 62, 66, 68};
constexpr const StatPlaces& stat_places(bool big_endian) { return big_endian ? mac_places : dos_places; }

// The three masks: DOS and Macintosh store 1045 bits, the beta 1042.
extern const std::array<std::uint8_t, Champion::size> champion_dos_mask;
extern const std::array<std::uint8_t, Champion::size> champion_mac_mask;
extern const std::array<std::uint8_t, Champion::size> champion_beta_mask;

// The retail mask of a layout.
std::span<const std::uint8_t, Champion::size> champion_mask(bool big_endian);

// decode_champions_with_mask with the Macintosh mask when big_endian, else the DOS mask.
SuppressionResult<std::vector<Champion>> decode_champions(SuppressionDecoder& decoder, std::size_t count,
                                                          bool big_endian);
// `count` champions of 263 bytes through `mask`, each marked with big_endian.
SuppressionResult<std::vector<Champion>> decode_champions_with_mask(SuppressionDecoder& decoder,
                                                                    std::size_t count, bool big_endian,
                                                                    std::span<const std::uint8_t> mask);
// Each champion through the mask of its own layout.
void encode_champions(SuppressionEncoder& encoder, std::span<const Champion> champions);
// Every champion through `mask`.
void encode_champions_with_mask(SuppressionEncoder& encoder, std::span<const Champion> champions,
                                std::span<const std::uint8_t> mask);

} // namespace vek_saves::hero
