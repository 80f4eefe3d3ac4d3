// GameplaySections: the head of a save's bit stream decoded: the game-state
// block, the global flags, bytes and words, the champions, the effects block
// and the timers, in that stream order. The champion and timer counts come
// from the game-state block (heros_in_party_raw & 7, timer_count_raw & 0x1FF)
// when decoding and from the lists when encoding. A DOS beta 0.9 stream opens
// with the marker 7F 49 and uses shorter masks for the block, the champions
// and the effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "saves/effects.h"
#include "saves/globals.h"
#include "saves/hero.h"
#include "saves/savegamebuffer.h"
#include "saves/suppression.h"
#include "saves/timer.h"

namespace vek_saves {

struct GameplaySections {
    SaveGameBuffer savegamebuffer;
    GlobalFlags global_flags;
    GlobalBytes global_bytes;
    GlobalWords global_words;
    std::vector<hero::Champion> champions;
    SaveEffects effects;
    std::vector<Timer> timers;

    // The champion and timer counts a game-state block announces.
    static std::size_t champion_count(const SaveGameBuffer& sgb) { return sgb.heros_in_party_raw & 7u; }
    static std::size_t timer_count(const SaveGameBuffer& sgb) { return sgb.timer_count_raw & 0x1FFu; }
    // Bits of a head holding that many champions and timers.
    static std::uint64_t head_bits(bool beta, std::size_t champions, std::size_t timers);

    // decode_inner (bytes, big_endian, false).
    static SuppressionResult<GameplaySections> decode(std::span<const std::uint8_t> bytes, bool big_endian);
    // decode_inner (bytes, false, true).
    static SuppressionResult<GameplaySections> decode_beta(std::span<const std::uint8_t> bytes);
    // Reads the sections from the start of `bytes` (after the marker for a
    // beta stream, whose two bytes are skipped, never compared).
    static SuppressionResult<GameplaySections> decode_inner(std::span<const std::uint8_t> bytes,
                                                            bool big_endian, bool beta);
    // Reads the sections before the timers (the list stays empty) at the
    // decoder's position, which for a beta stream is after the marker.
    static SuppressionResult<GameplaySections> decode_before_timers(SuppressionDecoder& decoder,
                                                                    bool big_endian, bool beta);

    // Writes the sections in stream order: for a beta save the marker and the
    // beta masks, otherwise each champion through the mask of its own layout;
    // the global words in the save's byte order `big_endian`.
    void encode(SuppressionEncoder& encoder, bool big_endian, bool beta) const;

    bool operator==(const GameplaySections&) const = default;
};

} // namespace vek_saves
