/*
 * Builds an instrument bank image. record_bytes lays out one instrument as a 30-byte record of
 * modulator and carrier fields, with unread_filler in the slots it leaves unread. build_bank
 * starts from bank_size filler bytes, places the signature, names and records at fixed strides,
 * and appends the trailing bytes. varied_bank gives each instrument distinct values so a test can
 * tell the fields apart.
 */
#include "support/opl_bank_builder.h"

#include <algorithm>
#include <stdexcept>

namespace vek_fixtures::opl_bank {

Bytes record_bytes(const Instrument& in) {
    const auto& m = in.modulator;
    const auto& c = in.carrier;
    const std::uint8_t x = unread_filler;
    // Filler takes bytes 0, 1, 17 and 27. The connection byte at 14 separates the modulator's
    // fields from the carrier's, and both waveforms come last at 28 and 29.
    return {x,
            x,
            m.key_scale_level,
            m.multiplier,
            in.feedback,
            m.attack,
            m.sustain_level,
            m.envelope_type,
            m.decay,
            m.release,
            m.output_level,
            m.amplitude_modulation,
            m.vibrato,
            m.key_scale_rate,
            in.connection,
            c.key_scale_level,
            c.multiplier,
            x,
            c.attack,
            c.sustain_level,
            c.envelope_type,
            c.decay,
            c.release,
            c.output_level,
            c.amplitude_modulation,
            c.vibrato,
            c.key_scale_rate,
            x,
            m.waveform,
            c.waveform};
}

Bytes build_bank(const Bank& bank) {
    // A signature of any other length throws before any byte is written.
    if (bank.signature.size() != 6) throw std::invalid_argument("bank signature must be 6 bytes");
    Bytes out(bank_size, unread_filler);
    std::copy(bank.signature.begin(), bank.signature.end(), out.begin() + 2);
    for (std::size_t i = 0; i < bank.instruments.size(); ++i) {
        const auto& in = bank.instruments[i];
        if (in.name.size() > 8) throw std::invalid_argument("bank instrument names hold 8 bytes");
        // Name slots are 12 bytes apart and a name starts 3 bytes in. A name shorter than 8 bytes
        // gets a 0 after it, while an 8-byte name fills its field with no terminator. Bytes around
        // the names keep the filler.
        const auto name_at = static_cast<std::ptrdiff_t>(names_offset + 12 * i + 3);
        std::copy(in.name.begin(), in.name.end(), out.begin() + name_at);
        if (in.name.size() < 8) out[static_cast<std::size_t>(name_at) + in.name.size()] = 0;
        const Bytes record = record_bytes(in);
        std::copy(record.begin(), record.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(records_offset + 30 * i));
    }
    // Trailing bytes go after the fixed-size block, so the result is bank_size plus their count.
    out.insert(out.end(), bank.trailing.begin(), bank.trailing.end());
    return out;
}

Bank varied_bank() {
    Bank bank;
    for (std::size_t i = 0; i < bank.instruments.size(); ++i) {
        auto& in = bank.instruments[i];
        // v is the index cut to 8 bits. The carrier uses v + 3, so the two operators of one
        // instrument get different values.
        const auto v = static_cast<std::uint8_t>(i);
        in.name = "INST" + std::to_string(i);
        in.feedback = static_cast<std::uint8_t>(v % 8);
        // Instruments 0 to 3 get connection 0, 0, 1, 1.
        in.connection = static_cast<std::uint8_t>(v / 2 % 2); // unlike the key scale rate
        for (OperatorBytes* op : {&in.modulator, &in.carrier}) {
            const auto k = static_cast<std::uint8_t>(op == &in.carrier ? v + 3 : v);
            *op = {static_cast<std::uint8_t>(k % 4),        static_cast<std::uint8_t>(k % 16),
                   static_cast<std::uint8_t>((k + 5) % 16), static_cast<std::uint8_t>((k + 7) % 16),
                   static_cast<std::uint8_t>(k / 3 % 3),    static_cast<std::uint8_t>((k + 1) % 16),
                   static_cast<std::uint8_t>((k + 9) % 16), static_cast<std::uint8_t>(k % 64),
                   static_cast<std::uint8_t>(k % 5 == 0),   static_cast<std::uint8_t>(k % 7 == 0),
                   static_cast<std::uint8_t>(k % 2),        static_cast<std::uint8_t>((k + 2) % 4)};
        }
    }
    return bank;
}

} // namespace vek_fixtures::opl_bank
