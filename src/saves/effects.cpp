/*
 * Converts the effects block between its six-byte layout and the masked suppression coding.
 * from_decoded_bytes and as_bytes are inverses: the word is stored low byte first and the other
 * fields one byte each. The retail decode and encode pass all 6 bytes through effects_mask. The
 * beta ones pass only the first 4 bytes through effects_beta_mask, and on decode the two missing
 * bytes are padded with zeros before parsing.
 */
#include "saves/effects.h"

#include "support/internal_failure.h"

namespace vek_saves {

const std::array<std::uint8_t, SaveEffects::size> effects_mask = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00};
const std::array<std::uint8_t, SaveEffects::beta_size> effects_beta_mask = {0x00, 0x00, 0x00, 0xFF};

SuppressionResult<SaveEffects> SaveEffects::from_decoded_bytes(std::span<const std::uint8_t> bytes) {
    // Any other length fails, so a 4-byte beta record would be rejected without the padding in
    // decode_effects_through.
    if (bytes.size() != size) return vek::unexpected(SuppressionError::length_mismatch(size, bytes.size()));
    SaveEffects out;
    // Little-endian order: bytes 34 12 give w_00 0x1234.
    out.w_00 = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    out.b_02 = bytes[2];
    out.b_03 = bytes[3];
    out.b_04 = bytes[4];
    out.dummy = bytes[5];
    return out;
}

std::array<std::uint8_t, SaveEffects::size> SaveEffects::as_bytes() const {
    return {static_cast<std::uint8_t>(w_00 & 0xFF),
            static_cast<std::uint8_t>(w_00 >> 8),
            b_02,
            b_03,
            b_04,
            dummy};
}

void SaveEffects::encode_to_suppression(SuppressionEncoder& encoder) const {
    // A failed encode is not returned to the caller but stops through ensure, as a broken internal
    // rule.
    vek::ensure(encoder.encode_record(as_bytes(), effects_mask, size, 1).has_value(),
                "effects fit their mask");
}

namespace {

SuppressionResult<SaveEffects> decode_effects_through(SuppressionDecoder& decoder,
                                                      std::span<const std::uint8_t> mask) {
    auto bytes = decoder.decode_record(mask, mask.size(), 1);
    if (!bytes) return vek::unexpected(std::move(bytes).error());
    // A retail record is already 6 bytes and is left as it is; a beta record grows from 4 to 6
    // with zero bytes.
    bytes->resize(SaveEffects::size, 0);
    return SaveEffects::from_decoded_bytes(*bytes);
}

} // namespace

SuppressionResult<SaveEffects> decode_save_effects(SuppressionDecoder& decoder) {
    return decode_effects_through(decoder, effects_mask);
}

SuppressionResult<SaveEffects> decode_save_effects_beta(SuppressionDecoder& decoder) {
    return decode_effects_through(decoder, effects_beta_mask);
}

void encode_save_effects_beta(SuppressionEncoder& encoder, const SaveEffects& effects) {
    vek::ensure(
        encoder.encode_record(effects.as_bytes(), effects_beta_mask, SaveEffects::beta_size, 1).has_value(),
        "beta effects fit their mask");
}

} // namespace vek_saves
