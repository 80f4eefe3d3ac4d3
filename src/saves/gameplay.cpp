/*
 * Decodes and re-encodes the head of a save's bit stream through the suppression coder. The
 * game-state block is read first because its counts decide how many champions and timers follow;
 * the globals, the champions and the effects come next, and the timers are read last by
 * decode_inner. encode writes the same sections in the same order. head_bits gives the size of
 * such a head from the two counts.
 */
#include "saves/gameplay.h"

#include <algorithm>

namespace vek_saves {

namespace {

// Stored bits of each section, the sums of its masks' set bits.
constexpr std::uint64_t marker_bits = 16;
constexpr std::uint64_t savegamebuffer_bits = 214;
// The 64 flag bits, then 64 bytes × 8 = 512 bits, then 64 words × 16 = 1024 bits, all stored
// whole.
constexpr std::uint64_t globals_bits = 64 + 512 + 1024;
constexpr std::uint64_t champion_bits = 1045;
constexpr std::uint64_t beta_champion_bits = 1042;
constexpr std::uint64_t effects_bits = 16;
constexpr std::uint64_t beta_effects_bits = 8;
constexpr std::uint64_t timer_bits = 77;

} // namespace

// Sums the fixed sections and adds the per-champion and per-timer sizes. For example, a retail
// head with 2 champions and 3 timers gives 214 + 1600 + 2·1045 + 16 + 3·77 = 4151 bits. A beta
// head with none gives 16 + 214 + 1600 + 8 = 1838 bits.
std::uint64_t GameplaySections::head_bits(bool beta, std::size_t champions, std::size_t timers) {
    return (beta ? marker_bits : 0) + savegamebuffer_bits + globals_bits +
           champions * (beta ? beta_champion_bits : champion_bits) +
           (beta ? beta_effects_bits : effects_bits) + timers * timer_bits;
}

SuppressionResult<GameplaySections> GameplaySections::decode(std::span<const std::uint8_t> bytes,
                                                             bool big_endian) {
    return decode_inner(bytes, big_endian, false);
}

SuppressionResult<GameplaySections> GameplaySections::decode_beta(std::span<const std::uint8_t> bytes) {
    return decode_inner(bytes, false, true);
}

SuppressionResult<GameplaySections> GameplaySections::decode_inner(std::span<const std::uint8_t> bytes,
                                                                   bool big_endian, bool beta) {
    // A beta stream starts reading after its two marker bytes. The min keeps the start inside a
    // span shorter than two bytes.
    SuppressionDecoder decoder(bytes, beta ? std::min<std::size_t>(2, bytes.size()) : 0);
    auto out = decode_before_timers(decoder, big_endian, beta);
    if (!out) return out;
    // The timer count comes from the block that was just decoded, masked to 9 bits, so at most 511
    // timers are read. The timers can only be read once that block is known.
    auto timers = decode_timers(decoder, timer_count(out->savegamebuffer), big_endian);
    if (!timers) return vek::unexpected(std::move(timers).error());
    out->timers = std::move(*timers);
    return out;
}

SuppressionResult<GameplaySections> GameplaySections::decode_before_timers(SuppressionDecoder& decoder,
                                                                           bool big_endian, bool beta) {
    GameplaySections out;
    auto sgb = decode_savegamebuffer(decoder, big_endian, beta);
    if (!sgb) return vek::unexpected(std::move(sgb).error());
    out.savegamebuffer = *sgb;

    auto globals = decode_globals(decoder, big_endian);
    if (!globals) return vek::unexpected(std::move(globals).error());
    std::tie(out.global_flags, out.global_bytes, out.global_words) = *globals;

    // A beta stream uses its single mask for every champion, whatever big_endian says. A retail
    // stream picks the mask of its layout.
    const auto mask =
        beta ? std::span<const std::uint8_t>(hero::champion_beta_mask) : hero::champion_mask(big_endian);
    auto champions =
        hero::decode_champions_with_mask(decoder, champion_count(out.savegamebuffer), big_endian, mask);
    if (!champions) return vek::unexpected(std::move(champions).error());
    out.champions = std::move(*champions);

    auto effects = beta ? decode_save_effects_beta(decoder) : decode_save_effects(decoder);
    if (!effects) return vek::unexpected(std::move(effects).error());
    out.effects = *effects;
    return out;
}

// No counts are written here. Decoding reads as many champions and timers as the game-state block
// announces, so the lists must match those fields for the stream to read back the same.
void GameplaySections::encode(SuppressionEncoder& encoder, bool big_endian, bool beta) const {
    if (beta) {
        savegamebuffer.encode_to_suppression_beta(encoder);
    } else {
        savegamebuffer.encode_to_suppression(encoder);
    }
    encode_globals(global_flags, global_bytes, global_words, encoder, big_endian);
    if (beta) {
        // In a beta stream every champion goes through the beta mask. In a retail stream each
        // champion uses the mask of its own big_endian layout.
        hero::encode_champions_with_mask(encoder, champions, hero::champion_beta_mask);
        encode_save_effects_beta(encoder, effects);
    } else {
        hero::encode_champions(encoder, champions);
        effects.encode_to_suppression(encoder);
    }
    encode_timers(encoder, timers);
}

} // namespace vek_saves
