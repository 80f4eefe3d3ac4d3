// One two-operator channel of the FM chip and its operators. An operator is a
// phase accumulator reading a logarithmic sine table, shaped by an envelope of
// four stages and attenuated by its level and key scaling; the channel feeds
// the modulator's output (and its own feedback) into the carrier or adds the
// two outputs.
#pragma once

#include <array>
#include <cstdint>

#include "audio/opl/bank.h"
#include "audio/opl/tables.h"

namespace opl_audio {

enum class EnvStage : std::uint8_t {
    Off = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4,
};

// The highest envelope attenuation: silence.
inline constexpr std::uint16_t envelope_silent = 511;

struct Operator {
    // One waveform cycle is 2^30 units; bits 20 to 29 index the waveform.
    std::uint32_t phase = 0;
    // Phase increment per frame without vibrato (set by set_frequency).
    std::uint32_t step = 0;
    // Counts this operator's advances; paces the envelope.
    std::uint32_t env_counter = 0;
    std::uint16_t total_level = 0;         // 0 to 63; one unit is 4 envelope units
    std::uint16_t sustain_attenuation = 0; // sustain level × 16, or 511 for level 15
    std::uint16_t level_offset = 0;        // extra attenuation added to total_level
    std::uint16_t fnum = 0;                // frequency number, 10 bits
    std::uint16_t ksl_attenuation = 0;     // key-scale attenuation in envelope units
    std::uint16_t envelope = envelope_silent;
    std::uint8_t multiplier = 0;
    std::uint8_t attack_rate = 0;
    std::uint8_t decay_rate = 0;
    std::uint8_t release_rate = 0;
    std::uint8_t waveform = 0;
    std::uint8_t key_scale_level = 0;
    std::uint8_t block = 0;
    std::uint8_t key_code = 0; // block × 2 plus bit 9 of fnum, 0 to 15
    EnvStage stage = EnvStage::Off;
    bool key_scale_rate = false;
    bool sustaining = true;
    bool tremolo = false;
    bool vibrato = false;

    // Copies the patch; the tuning, phase, envelope and stage stay.
    void apply_patch(const OperatorPatch& patch);
    // Sets fnum and block and what follows from them: step, key code, key
    // scaling. A block from 32 on is a broken invariant.
    void set_frequency(std::uint16_t fnum, std::uint8_t block);

    // Advances one frame and answers the output sample (-4084 to 4084), the
    // waveform read at the phase shifted by `modulation`. `tremolo_value` is
    // the chip's current tremolo attenuation, `vibrato_step` its vibrato
    // position (0 to 7).
    std::int32_t advance(std::int32_t modulation, std::uint16_t tremolo_value, std::uint8_t vibrato_step);
    // The same with the lookup tables already at hand.
    std::int32_t advance(const tables::Tables& t, std::int32_t modulation, std::uint16_t tremolo_value,
                         std::uint8_t vibrato_step);

private:
    void advance_envelope();
    std::uint32_t vibrato_increment(std::uint8_t vibrato_step) const;
};

struct Channel {
    // The modulator's last two outputs, newest first.
    std::array<std::int32_t, 2> history{};
    Operator modulator;
    Operator carrier;
    std::uint8_t feedback = 0;   // 0 to 7
    std::uint8_t connection = 0; // 0: modulator into carrier; 1: both heard

    void apply_patch(const OplPatch& patch);
    // Tunes both operators.
    void set_frequency(std::uint16_t fnum, std::uint8_t block);
    // A channel sounds while its carrier's envelope is not Off.
    bool sounding() const { return carrier.stage != EnvStage::Off; }
    // Advances the channel one frame and answers its output; a channel that
    // does not sound answers 0 and does not advance.
    std::int32_t render(const tables::Tables& t, std::uint16_t tremolo_value, std::uint8_t vibrato_step);
};

} // namespace opl_audio
