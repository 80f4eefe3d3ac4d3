/*
 * Converts timers between their 12-byte record form and the masked bit stream. from_decoded_bytes
 * fills the fields from decoded bytes, swapping the byte pairs of w_00, value a and value b for
 * the big-endian layout, and as_bytes rebuilds exactly that layout. The coder functions pair these
 * two conversions with timer_mask.
 */
#include "saves/timer.h"

#include "support/internal_failure.h"

namespace vek_saves {

// The zero last two mask bytes mean bytes 10 and 11 are never written and always decode as zero.
// The partial masks on bytes 3 and 4 drop their top two bits and their top bit.
const std::array<std::uint8_t, Timer::size> timer_mask = {0xFF, 0xFF, 0xFF, 0x3F, 0x7F, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};

SuppressionResult<Timer> Timer::from_decoded_bytes(std::span<const std::uint8_t> bytes, bool big_endian) {
    if (bytes.size() != size) return vek::unexpected(SuppressionError::length_mismatch(size, bytes.size()));
    Timer t;
    t.big_endian = big_endian;
    // The bytes 0x12, 0x34 give 0x1234 in the big-endian layout and 0x3412 in the little-endian
    // one.
    t.w_00 = static_cast<std::uint16_t>(big_endian ? (bytes[0] << 8) | bytes[1] : bytes[0] | (bytes[1] << 8));
    t.dummy2 = bytes[2];
    t.b_03 = bytes[3];
    t.ttype = bytes[4];
    t.actor = bytes[5];
    t.val_a_lo = big_endian ? bytes[7] : bytes[6];
    t.val_a_hi = big_endian ? bytes[6] : bytes[7];
    t.val_b_lo = big_endian ? bytes[9] : bytes[8];
    t.val_b_hi = big_endian ? bytes[8] : bytes[9];
    // These are copied as given; bytes that come from the decoder are zero here under the mask.
    t.dummy_a_lo = bytes[10];
    t.dummy_a_hi = bytes[11];
    return t;
}

std::array<std::uint8_t, Timer::size> Timer::as_bytes() const {
    const auto high = static_cast<std::uint8_t>(w_00 >> 8);
    const auto low = static_cast<std::uint8_t>(w_00 & 0xFF);
    // This mirrors from_decoded_bytes, so as_bytes of a parsed timer gives back its input bytes.
    return {big_endian ? high : low,
            big_endian ? low : high,
            dummy2,
            b_03,
            ttype,
            actor,
            big_endian ? val_a_hi : val_a_lo,
            big_endian ? val_a_lo : val_a_hi,
            big_endian ? val_b_hi : val_b_lo,
            big_endian ? val_b_lo : val_b_hi,
            dummy_a_lo,
            dummy_a_hi};
}

void Timer::encode_to_suppression(SuppressionEncoder& encoder) const {
    // encode_record fails only on short data or a short mask, and both are 12 bytes here.
    vek::ensure(encoder.encode_record(as_bytes(), timer_mask, size, 1).has_value(), "a timer fits its mask");
}

SuppressionResult<std::vector<Timer>> decode_timers(SuppressionDecoder& decoder, std::size_t count,
                                                    bool big_endian) {
    return decode_each<Timer>(decoder, count, timer_mask, Timer::size, [big_endian](const auto& bytes) {
        return Timer::from_decoded_bytes(bytes, big_endian);
    });
}

void encode_timers(SuppressionEncoder& encoder, std::span<const Timer> timers) {
    // Each timer is written in its own `big_endian` layout, so a list may mix the two.
    for (const Timer& t : timers)
        t.encode_to_suppression(encoder);
}

} // namespace vek_saves
