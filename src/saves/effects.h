// SaveEffects: the 6-byte effects block behind the champions. Its word is
// little-endian in both releases; a retail save stores only b_03 and b_04, a
// beta save only b_03.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "saves/suppression.h"

namespace vek_saves {

// The block's values; the JSON form shares them.
struct EffectsFields {
    std::uint16_t w_00 = 0;
    std::uint8_t b_02 = 0;
    std::uint8_t b_03 = 0;
    std::uint8_t b_04 = 0;
    std::uint8_t dummy = 0;

    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("w_00", self.w_00);
        visit("b_02", self.b_02);
        visit("b_03", self.b_03);
        visit("b_04", self.b_04);
        visit("dummy", self.dummy);
    }

    bool operator==(const EffectsFields&) const = default;
};

struct SaveEffects : EffectsFields {
    static constexpr std::size_t size = 6;
    static constexpr std::size_t beta_size = 4;

    // Of 6 bytes, else LengthMismatch (expected 6).
    static SuppressionResult<SaveEffects> from_decoded_bytes(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, size> as_bytes() const;
    // The 6 bytes through the retail mask.
    void encode_to_suppression(SuppressionEncoder& encoder) const;

    bool operator==(const SaveEffects&) const = default;
};

// The retail mask 00 00 00 FF FF 00 and the beta mask 00 00 00 FF.
extern const std::array<std::uint8_t, SaveEffects::size> effects_mask;
extern const std::array<std::uint8_t, SaveEffects::beta_size> effects_beta_mask;

SuppressionResult<SaveEffects> decode_save_effects(SuppressionDecoder& decoder);
// 4 bytes through the beta mask, padded with two zero bytes.
SuppressionResult<SaveEffects> decode_save_effects_beta(SuppressionDecoder& decoder);
// The first 4 bytes through the beta mask.
void encode_save_effects_beta(SuppressionEncoder& encoder, const SaveEffects& effects);

} // namespace vek_saves
