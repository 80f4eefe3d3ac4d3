// SaveGameBuffer: the game-state block at the head of a save's bit stream.
// Decoded it is 60 bytes (56 in a DOS beta 0.9 save, padded to 60); a few of
// its wide fields follow the save's byte order, the others are little-endian
// in both releases. Only the bits under its mask are stored, so a field keeps
// only those bits through a save.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "saves/suppression.h"

namespace vek_saves {

// The block's 27 values, in stream order; the JSON form shares them.
struct SgbFields {
    std::uint32_t game_tick = 0;
    std::uint32_t random_seed = 0;
    std::uint16_t heros_in_party_raw = 0;
    std::uint16_t player_x = 0;
    std::uint16_t player_y = 0;
    std::uint16_t player_dir = 0;
    std::uint16_t player_map = 0;
    std::uint16_t active_hero_idx = 0;
    std::uint16_t timer_count_raw = 0;
    std::uint32_t last_creature_tick = 0;
    std::uint32_t last_action_tick = 0;
    std::uint16_t move_accum = 0;
    std::uint16_t move_pending = 0;
    std::uint16_t move_dir = 0;
    std::uint32_t unused_24 = 0;
    std::uint16_t weather_packed = 0;
    std::uint32_t weather_data = 0;
    std::uint8_t rain_ambient = 0;
    std::uint8_t rain_direction = 0;
    std::uint8_t rain_strength = 0;
    std::uint8_t rain_sky_level = 0;
    std::uint8_t rain_ground_level = 0;
    std::uint8_t rain_multiplier = 0;
    std::uint16_t rain_storm_ctrl = 0;
    std::uint8_t rain_param_3 = 0;
    std::uint8_t rain_param_2 = 0;
    std::uint32_t rain_next_special = 0;

    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("game_tick", self.game_tick);
        visit("random_seed", self.random_seed);
        visit("heros_in_party_raw", self.heros_in_party_raw);
        visit("player_x", self.player_x);
        visit("player_y", self.player_y);
        visit("player_dir", self.player_dir);
        visit("player_map", self.player_map);
        visit("active_hero_idx", self.active_hero_idx);
        visit("timer_count_raw", self.timer_count_raw);
        visit("last_creature_tick", self.last_creature_tick);
        visit("last_action_tick", self.last_action_tick);
        visit("move_accum", self.move_accum);
        visit("move_pending", self.move_pending);
        visit("move_dir", self.move_dir);
        visit("unused_24", self.unused_24);
        visit("weather_packed", self.weather_packed);
        visit("weather_data", self.weather_data);
        visit("rain_ambient", self.rain_ambient);
        visit("rain_direction", self.rain_direction);
        visit("rain_strength", self.rain_strength);
        visit("rain_sky_level", self.rain_sky_level);
        visit("rain_ground_level", self.rain_ground_level);
        visit("rain_multiplier", self.rain_multiplier);
        visit("rain_storm_ctrl", self.rain_storm_ctrl);
        visit("rain_param_3", self.rain_param_3);
        visit("rain_param_2", self.rain_param_2);
        visit("rain_next_special", self.rain_next_special);
    }

    bool operator==(const SgbFields&) const = default;
};

struct SaveGameBuffer : SgbFields {
    static constexpr std::size_t size = 60;
    static constexpr std::size_t beta_size = 56;
    // The two bytes that open a beta save's bit stream.
    static constexpr std::uint16_t beta_marker = 0x7F49;

    // True: the Macintosh layout.
    bool big_endian = false;

    // Of 60 bytes, else LengthMismatch (expected 60).
    static SuppressionResult<SaveGameBuffer> from_decoded_bytes(std::span<const std::uint8_t> bytes,
                                                                bool big_endian);
    // The 60-byte form in the buffer's own layout.
    std::array<std::uint8_t, size> as_bytes() const;

    // The 60 bytes through the retail mask.
    void encode_to_suppression(SuppressionEncoder& encoder) const;
    // The marker 0x7F49, then the first 56 bytes through the beta mask.
    void encode_to_suppression_beta(SuppressionEncoder& encoder) const;

    // The buffer read from byte 0 and the number of input bytes consumed.
    static SuppressionResult<std::pair<SaveGameBuffer, std::size_t>>
    decode_from_suppression(std::span<const std::uint8_t> bytes, bool big_endian);
    // The same for a beta stream: the marker skipped (never compared), 56
    // bytes through the beta mask, padded to 60, the DOS layout.
    static SuppressionResult<std::pair<SaveGameBuffer, std::size_t>>
    decode_from_suppression_beta(std::span<const std::uint8_t> bytes);

    bool operator==(const SaveGameBuffer&) const = default;
};

// The retail mask (214 bits) and the beta mask over the first 56 bytes (214 bits).
extern const std::array<std::uint8_t, SaveGameBuffer::size> savegamebuffer_mask;
extern const std::array<std::uint8_t, SaveGameBuffer::beta_size> savegamebuffer_beta_mask;

// Decodes the block at the reader's position: 60 bytes through the retail
// mask, or 56 through the beta mask padded with four zero bytes.
SuppressionResult<SaveGameBuffer> decode_savegamebuffer(SuppressionDecoder& decoder, bool big_endian,
                                                        bool beta);

} // namespace vek_saves
