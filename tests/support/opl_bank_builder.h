// Builds AdLib-style FM instrument bank files from the format description: a
// 28-byte head with the signature at offset 2, 128 name entries of 12 bytes
// from offset 28, and 128 instrument records of 30 bytes from offset 1564.
// Every byte the format leaves unread is filled with a marker, so a reader
// that looks at one is caught.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vek_fixtures::opl_bank {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t bank_size = 5404;
inline constexpr std::size_t names_offset = 28;
inline constexpr std::size_t records_offset = 1564;
inline constexpr std::size_t record_size = 30;
inline constexpr std::uint8_t unread_filler = 0xA5;

// The bytes of one operator in an instrument record, stored as given (the
// reader masks them).
struct OperatorBytes {
    std::uint8_t key_scale_level = 0;
    std::uint8_t multiplier = 1;
    std::uint8_t attack = 15;
    std::uint8_t sustain_level = 0;
    std::uint8_t envelope_type = 1; // not 0: sustaining
    std::uint8_t decay = 0;
    std::uint8_t release = 0;
    std::uint8_t output_level = 0;
    std::uint8_t amplitude_modulation = 0;
    std::uint8_t vibrato = 0;
    std::uint8_t key_scale_rate = 0;
    std::uint8_t waveform = 0;
};

struct Instrument {
    // Up to 8 bytes are stored; a shorter name ends with a 0 byte.
    std::string name;
    OperatorBytes modulator;
    OperatorBytes carrier;
    std::uint8_t feedback = 0;
    std::uint8_t connection = 0;
};

struct Bank {
    std::string signature = "ANLIB-";
    std::array<Instrument, 128> instruments{};
    // Bytes after the 5404 of the format.
    Bytes trailing;
};

// The 30 bytes of one instrument record.
Bytes record_bytes(const Instrument& instrument);
// The whole file.
Bytes build_bank(const Bank& bank);

// A bank whose instruments differ from one another in every field: instrument
// i is named "INST" followed by i and its bytes follow from i. Within an
// instrument, no two fields follow the same sequence over i, so a reader that
// takes one field's byte for another's is caught.
Bank varied_bank();

} // namespace vek_fixtures::opl_bank
