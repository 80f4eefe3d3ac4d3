// Builds save files from their layout, for tests, fuzz seeds and benchmarks:
// the 42-byte save header; the embedded dungeon sections exactly as the
// dungeon builder writes a dungeon file (header, map table, one link word per
// column, object list, texts, record arrays, then the tile-data block as the
// map data); then the bit stream and the flush byte. The bit stream holds the
// gameplay head written through the masks by a bit writer of this file (the
// game-state block, the global flags, bytes and words, the champions, the
// effects and the timers), then an opaque record-stream tail, padded with zero
// bits to a whole byte. Nothing here uses the code under test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/dungeon_builder.h"

namespace vek_fixtures {

// Bits most significant first; a byte through a mask keeps the bits under
// the mask's set bits, from bit 7 down.
class BitSink {
public:
    void bit(bool b) {
        cur_ = static_cast<std::uint8_t>((cur_ << 1) | (b ? 1 : 0));
        if (++n_ == 8) {
            out_.push_back(cur_);
            cur_ = 0;
            n_ = 0;
        }
    }
    void bits(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i > 0; --i)
            bit(((value >> (i - 1)) & 1u) != 0);
    }
    void masked(const std::uint8_t* bytes, const std::uint8_t* mask, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            for (int b = 7; b >= 0; --b) {
                if (((mask[i] >> b) & 1) != 0) bit(((bytes[i] >> b) & 1) != 0);
            }
        }
    }
    // Bits written so far.
    std::size_t count() const { return out_.size() * 8 + n_; }
    std::vector<std::uint8_t> finish() {
        if (n_ > 0) out_.push_back(static_cast<std::uint8_t>(cur_ << (8 - n_)));
        return out_;
    }

private:
    std::vector<std::uint8_t> out_;
    std::uint8_t cur_ = 0;
    unsigned n_ = 0;
};

// The three releases: DOS retail (little-endian), Macintosh retail
// (big-endian) and DOS beta 0.9 (little-endian, its own masks).
enum class Release { DosRetail, MacRetail, DosBeta };

Order order_of(Release release);

// The game-state block's values.
struct GameState {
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
};

struct BuiltEffects {
    std::uint16_t w_00 = 0;
    std::uint8_t b_02 = 0;
    std::uint8_t b_03 = 0;
    std::uint8_t b_04 = 0;
    std::uint8_t dummy = 0;
};

struct BuiltTimer {
    std::uint16_t w_00 = 0;
    std::uint8_t dummy2 = 0;
    std::uint8_t b_03 = 0;
    std::uint8_t ttype = 0;
    std::uint8_t actor = 0;
    std::uint16_t val_a = 0;
    std::uint16_t val_b = 0;
    std::uint16_t dummy_a = 0;
};

// A champion's 263 decoded record bytes, in the release's layout.
using ChampionRecord = std::array<std::uint8_t, 263>;

// The places of a champion's 16-bit statistics, per layout.
struct ChampionPlaces {
    std::size_t heroflag, cur_hp, max_hp, cur_stamina, max_stamina, cur_mp, max_mp, food, water;
};
ChampionPlaces champion_places(Release release);
// Writes a 16-bit statistic at `at` in the release's byte order.
void put_stat(ChampionRecord& record, std::size_t at, std::uint16_t value, Release release);

// Counts of stream bits, the sums of the masks' set bits.
std::size_t head_bits(Release release, std::size_t champions, std::size_t timers);

struct SaveBuilder {
    Release release = Release::DosRetail;

    // Header words; the defaults are those of the release (w_timer_flag 1
    // retail, 0 beta; unknown_38 0 Macintosh, 0x9A82 beta).
    std::uint16_t w_timer_flag = 1;
    std::array<std::uint8_t, 34> save_name_raw{};
    std::uint16_t unknown_36 = 0;
    std::uint16_t unknown_38 = 0;
    std::uint16_t unknown_40 = 0;

    DungeonBuilder dungeon;

    GameState state;
    std::array<std::uint8_t, 8> global_flags{};
    std::array<std::uint8_t, 64> global_bytes{};
    std::array<std::uint16_t, 64> global_words{};
    std::vector<ChampionRecord> champions;
    BuiltEffects effects;
    std::vector<BuiltTimer> timers;
    // The beta stream's first two bytes.
    std::array<std::uint8_t, 2> beta_marker = {0x7F, 0x49};

    // Opaque bits behind the head: every bit of `tail` (most significant
    // first), then the first `tail_extra_bits` bits of `tail_extra`.
    std::vector<std::uint8_t> tail;
    std::uint8_t tail_extra = 0;
    unsigned tail_extra_bits = 0;
    std::uint8_t flush_byte = 0xA5;

    // A builder for `release` with its header words and no party.
    static SaveBuilder for_release(Release release);

    // heros_in_party_raw and timer_count_raw set to the list lengths.
    SaveBuilder& sync_counts();

    std::vector<std::uint8_t> header_bytes() const;
    // The bit stream without the flush byte.
    std::vector<std::uint8_t> bit_stream() const;
    std::vector<std::uint8_t> build() const;
};

// A save of the release with every part used: the sample dungeon of `seed`,
// varied game-state values, a party of `seed % 5` champions, timers, and a
// tail of opaque bits.
SaveBuilder sample_save(Release release, std::uint32_t seed);

// A save for benchmarks: a large dungeon, a full party, many timers and a
// long record-stream tail.
SaveBuilder large_save(Release release);

} // namespace vek_fixtures
