/*
 * Implements the per-frame FM synthesis of one channel. Operators copy their patch fields, derive
 * a phase step and key scaling from the frequency, run a four-stage envelope and read the
 * logarithmic sine through the shared tables. Channel::render advances the modulator first and
 * keeps its last two outputs for feedback. It then feeds that output into the carrier's phase or
 * adds both outputs. The step and key scaling use the multiplier and key-scale level present when
 * set_frequency runs, so a new patch changes them only once the frequency is set again.
 */
#include "audio/opl/voice.h"

#include <algorithm>

#include "support/internal_failure.h"

namespace opl_audio {

namespace {

// The multiplier table entry; the mask keeps a stray value inside the table.
std::uint32_t multiple(std::uint8_t multiplier) { return tables::multiplier_table[multiplier & 15]; }

// Register widths of the patch fields that select table rows or shifts.
void check_patch(const OperatorPatch& p) {
    vek::ensure(p.multiplier <= 15 && p.key_scale_level <= 3, "OPL operator patch field out of range");
}

} // namespace

void Operator::apply_patch(const OperatorPatch& patch) {
    // The check runs before any field is copied.
    check_patch(patch);
    multiplier = patch.multiplier;
    total_level = patch.total_level;
    attack_rate = patch.attack_rate;
    decay_rate = patch.decay_rate;
    release_rate = patch.release_rate;
    waveform = patch.waveform;
    key_scale_rate = patch.key_scale_rate;
    sustaining = patch.sustaining;
    tremolo = patch.tremolo;
    vibrato = patch.vibrato;
    key_scale_level = patch.key_scale_level;
    sustain_attenuation =
        patch.sustain_level >= 15 ? envelope_silent : static_cast<std::uint16_t>(patch.sustain_level * 16);
    // Clearing the offset drops the extra attenuation left by the previous note.
    level_offset = 0;
}

void Operator::set_frequency(std::uint16_t new_fnum, std::uint8_t new_block) {
    // A frequency number beyond 10 bits or a block beyond 7 wraps in the
    // 32-bit step like any other; only a shift past 31 bits has no value.
    vek::ensure(new_block < 32, "OPL block out of range");
    fnum = new_fnum;
    block = new_block;
    // The table holds twice the multiple, hence the shift by 9. For example fnum 512, block 4 and
    // multiplier 1 give 8192 << 9 × 2 = 2^23, so one 2^30 cycle lasts 128 frames.
    step = ((std::uint32_t{fnum} << block) << 9) * multiple(multiplier);
    // For example block 4 with fnum 512 gives 8 | 1 = 9.
    key_code = static_cast<std::uint8_t>(((block * 2) & 14) | ((fnum >> 9) & 1));
    const std::uint16_t k = tables::ksl_base(fnum, block);
    // With k = 96, settings 1, 2 and 3 give 48, 24 and 96.
    switch (key_scale_level & 3) {
    case 0:
        ksl_attenuation = 0;
        break;
    case 1:
        ksl_attenuation = k / 2;
        break;
    case 2:
        ksl_attenuation = k / 4;
        break;
    default:
        ksl_attenuation = k;
        break;
    }
}

void Operator::advance_envelope() {
    const auto increment = [this](std::uint8_t rate) {
        return tables::decay_increment(tables::effective_rate(rate, key_code, key_scale_rate), env_counter);
    };
    switch (stage) {
    case EnvStage::Attack:
        // With attack rate 0 the attenuation holds and the stage stays Attack unless the
        // attenuation is already 0.
        if (attack_rate != 0) {
            const std::uint8_t r = tables::effective_rate(attack_rate, key_code, key_scale_rate);
            envelope =
                static_cast<std::uint16_t>(envelope - tables::attack_decrement(r, env_counter, envelope));
        }
        if (envelope == 0) stage = EnvStage::Decay;
        break;
    case EnvStage::Decay:
        envelope =
            static_cast<std::uint16_t>(std::min(envelope + increment(decay_rate), int{envelope_silent}));
        // On reaching the sustain attenuation, the envelope clamps there; a non-sustaining
        // operator goes straight on to Release.
        if (envelope >= sustain_attenuation) {
            envelope = sustain_attenuation;
            stage = sustaining ? EnvStage::Sustain : EnvStage::Release;
        }
        break;
    case EnvStage::Release: {
        const std::uint16_t i = increment(release_rate);
        // Reaching silence sets Off, which for a carrier ends Channel::sounding.
        if (envelope + i >= envelope_silent) {
            envelope = envelope_silent;
            stage = EnvStage::Off;
        } else {
            envelope = static_cast<std::uint16_t>(envelope + i);
        }
        break;
    }
    // Sustain holds until something outside sets the stage to Release.
    case EnvStage::Sustain:
    case EnvStage::Off:
        break;
    }
}

std::uint32_t Operator::vibrato_increment(std::uint8_t vibrato_step) const {
    const std::int32_t f = fnum;
    std::int32_t d = 0;
    // Steps 0 and 4 leave the pitch alone; the others shift fnum up or down by fnum / 256 or fnum
    // / 128, halved below. For fnum 512, step 2 gives 512 + 2.
    switch (vibrato_step & 7) {
    case 1:
    case 3:
        d = f >> 8;
        break;
    case 2:
        d = f >> 7;
        break;
    case 5:
    case 7:
        d = -(f >> 8);
        break;
    case 6:
        d = -(f >> 7);
        break;
    default:
        break;
    }
    const auto m = static_cast<std::uint32_t>(std::max(f + (d >> 1), 0));
    // This is the same product as step, taken with the shifted fnum.
    return ((m << block) * multiple(multiplier)) << 9;
}

std::int32_t Operator::advance(std::int32_t modulation, std::uint16_t tremolo_value,
                               std::uint8_t vibrato_step) {
    return advance(tables::table::T(), modulation, tremolo_value, vibrato_step);
}

std::int32_t Operator::advance(const tables::Tables& t, std::int32_t modulation, std::uint16_t tremolo_value,
                               std::uint8_t vibrato_step) {
    // The counter advances on every call in any stage, so the pacing of the slow rates continues
    // across stage changes.
    ++env_counter;
    advance_envelope();
    phase += vibrato ? vibrato_increment(vibrato_step) : step;

    // Unsigned arithmetic: a negative modulation wraps, and only the low ten
    // bits of the index matter.
    const std::uint32_t x = (phase >> 20) + static_cast<std::uint32_t>(modulation);
    const std::uint32_t in_cycle = x & 0x3FF;
    std::uint32_t l = x & 0xFF;
    bool negative = false;
    switch (waveform) {
    // Full sine: the second quarter of each half is read mirrored, and the second half is negated.
    case 0:
        if (x & 0x100) l ^= 0xFF;
        negative = in_cycle >= 0x200;
        break;
    // Half sine: the second half of the cycle is silent.
    case 1:
        if (in_cycle >= 0x200) return 0;
        if (in_cycle >= 0x100) l ^= 0xFF;
        break;
    // Both halves are positive, giving the absolute sine.
    case 2:
        if (x & 0x100) l ^= 0xFF;
        break;
    // Only the rising quarter of each half sounds; the other quarters answer 0.
    default:
        if (x & 0x100) return 0;
        break;
    }

    // The level is capped at 63, so any extra attenuation beyond that saturates.
    const std::uint32_t level = std::min<std::uint32_t>(std::uint32_t{total_level} + level_offset, 63);
    const std::uint32_t env =
        std::min<std::uint32_t>(envelope + (tremolo ? tremolo_value : 0u), envelope_silent);
    // Every attenuation is brought to table units: an envelope unit is 8 and a level unit is 32.
    // With everything at 0 and l = 255 the result is 4084; an envelope of 32 adds 256 and halves
    // it to 2042.
    const std::uint32_t total = t.logsin[l] + 8 * (env + 4 * level + ksl_attenuation);
    const auto amplitude = static_cast<std::int32_t>(t.attenuation_to_amplitude(total));
    return negative ? -amplitude : amplitude;
}

void Channel::apply_patch(const OplPatch& patch) {
    // Feedback is checked before either operator changes.
    vek::ensure(patch.feedback <= 7, "OPL patch feedback out of range");
    modulator.apply_patch(patch.modulator);
    carrier.apply_patch(patch.carrier);
    feedback = patch.feedback;
    connection = patch.connection;
}

void Channel::set_frequency(std::uint16_t fnum, std::uint8_t block) {
    modulator.set_frequency(fnum, block);
    carrier.set_frequency(fnum, block);
}

std::int32_t Channel::render(const tables::Tables& t, std::uint16_t tremolo_value,
                             std::uint8_t vibrato_step) {
    // A silent channel freezes both operators: neither the phase nor the envelope counter moves.
    if (!sounding()) return 0;
    // Feedback 7 shifts the sum of the last two outputs by 2, and feedback 1 shifts it by 8. For
    // example 4084 + 4084 at feedback 7 gives 2042.
    const std::int32_t fed_back = feedback != 0 ? (history[0] + history[1]) >> (9 - (feedback & 7)) : 0;
    const std::int32_t o1 = modulator.advance(t, fed_back, tremolo_value, vibrato_step);
    history = {o1, history[0]};
    // Only connection 1 adds the two outputs, with the carrier unmodulated; every other value
    // feeds the modulator into the carrier.
    if (connection == 1) return o1 + carrier.advance(t, 0, tremolo_value, vibrato_step);
    return carrier.advance(t, o1, tremolo_value, vibrato_step);
}

} // namespace opl_audio
