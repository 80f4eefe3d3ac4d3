// Timer: one entry of the game's timer list, 12 bytes in the save. The DOS
// and Macintosh layouts differ in the byte order of w_00 and of the values a
// and b; the two dummy bytes are never stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "saves/suppression.h"

namespace vek_saves {

// The timer's values; the JSON form shares them.
struct TimerFields {
    std::uint16_t w_00 = 0;
    std::uint8_t dummy2 = 0;
    std::uint8_t b_03 = 0;
    std::uint8_t ttype = 0;
    std::uint8_t actor = 0;
    std::uint8_t val_a_lo = 0;
    std::uint8_t val_a_hi = 0;
    std::uint8_t val_b_lo = 0;
    std::uint8_t val_b_hi = 0;
    std::uint8_t dummy_a_lo = 0;
    std::uint8_t dummy_a_hi = 0;

    template <class Self, class Visit> static constexpr void fields(Self& self, Visit&& visit) {
        visit("w_00", self.w_00);
        visit("dummy2", self.dummy2);
        visit("b_03", self.b_03);
        visit("ttype", self.ttype);
        visit("actor", self.actor);
        visit("val_a_lo", self.val_a_lo);
        visit("val_a_hi", self.val_a_hi);
        visit("val_b_lo", self.val_b_lo);
        visit("val_b_hi", self.val_b_hi);
        visit("dummy_a_lo", self.dummy_a_lo);
        visit("dummy_a_hi", self.dummy_a_hi);
    }

    bool operator==(const TimerFields&) const = default;
};

struct Timer : TimerFields {
    static constexpr std::size_t size = 12;

    // True: the Macintosh layout.
    bool big_endian = false;

    // Of 12 bytes, else LengthMismatch (expected 12).
    static SuppressionResult<Timer> from_decoded_bytes(std::span<const std::uint8_t> bytes, bool big_endian);
    // The 12-byte form in the timer's own layout.
    std::array<std::uint8_t, size> as_bytes() const;
    void encode_to_suppression(SuppressionEncoder& encoder) const;

    bool operator==(const Timer&) const = default;
};

// FF FF FF 3F 7F FF FF FF FF FF 00 00: 77 bits.
extern const std::array<std::uint8_t, Timer::size> timer_mask;

// `count` timers through the timer mask, each in the layout big_endian.
SuppressionResult<std::vector<Timer>> decode_timers(SuppressionDecoder& decoder, std::size_t count,
                                                    bool big_endian);
// Each timer in its own layout.
void encode_timers(SuppressionEncoder& encoder, std::span<const Timer> timers);

} // namespace vek_saves
