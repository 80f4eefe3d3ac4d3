// The lookup tables of the FM chip model. The chips work in the logarithmic
// domain: an operator looks up the logarithm of a quarter sine wave, adds its
// attenuations and turns the sum back into a linear amplitude through an
// exponential table. The two computed tables live in one process-wide value,
// built on first use; the rest are constants.
#pragma once

#include <array>
#include <cstdint>

namespace opl_audio::tables {

// Twice the chip's frequency multiple, indexed by the 4-bit multiplier.
inline constexpr std::array<std::uint32_t, 16> multiplier_table = {1,  2,  4,  6,  8,  10, 12, 14,
                                                                   16, 18, 20, 20, 24, 24, 30, 30};

// Envelope increment patterns, indexed by (rate & 3) and a 3-bit step counter.
inline constexpr std::array<std::array<std::uint8_t, 8>, 4> increment_patterns = {{
    {1, 0, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 0, 1, 1, 1, 0},
    {1, 1, 1, 0, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 0},
}};

// Key-scale-level base, indexed by the top 4 bits of a 10-bit frequency number.
inline constexpr std::array<std::uint16_t, 16> ksl_base_table = {0,  32, 40, 45, 48, 51, 53, 55,
                                                                 56, 58, 59, 60, 61, 62, 63, 64};

struct Tables {
    // -256 × log2 of a quarter sine wave, sampled at the middle of 256 steps.
    std::array<std::uint16_t, 256> logsin{};
    // (2^(i / 256) - 1) × 1024: the fraction part of the exponential.
    std::array<std::uint16_t, 256> exp{};

    static Tables build();

    // The amplitude (4084 down to 0) of a logarithmic attenuation; a value
    // of 256 halves it.
    std::uint32_t attenuation_to_amplitude(std::uint32_t attenuation) const {
        const std::uint32_t shift = attenuation / 256 < 31 ? attenuation / 256 : 31;
        return (std::uint32_t{exp[~attenuation & 0xFF]} * 2 + 2048) >> shift;
    }
};

namespace table {
// The process-wide tables, built by the first caller under a one-time guard;
// other callers wait for it. Afterwards they are read without a lock.
const Tables& T();
} // namespace table

// T.logsin[index & 0xFF].
std::uint16_t logsin(std::uint32_t index);
// See Tables::attenuation_to_amplitude.
std::uint32_t attenuation_to_amplitude(std::uint32_t attenuation);

// The key-scaled rate of an envelope rate (0 to 15): 0 for rate 0, else
// 4 × rate plus the key-scale code (in full with key-scale-rate, else a
// quarter of it), at most 63.
std::uint8_t effective_rate(std::uint8_t rate, std::uint8_t key_code, bool key_scale_rate);

// The envelope increment of effective rate R at this step of the counter.
// Rates from 48 step every time with doubled patterns; slower rates step
// only when the low (12 - R / 4) bits of the counter are zero.
std::uint16_t decay_increment(std::uint8_t rate, std::uint32_t counter);

// How much the attack lowers the attenuation E in this step.
std::uint16_t attack_decrement(std::uint8_t rate, std::uint32_t counter, std::uint16_t envelope);

// The key-scale-level attenuation base of a frequency number and block.
std::uint16_t ksl_base(std::uint16_t fnum, std::uint8_t block);

} // namespace opl_audio::tables
