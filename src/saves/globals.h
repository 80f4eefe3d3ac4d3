// The game's global variables as a save keeps them behind the game-state
// block: 64 flags in 8 bytes, 64 bytes and 64 16-bit words, every bit stored.
// The words follow the save's byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "saves/suppression.h"

namespace vek_saves {

struct GlobalFlags {
    static constexpr std::size_t count = 64;

    // Flag v is bit (v & 7) of byte v / 8.
    std::array<std::uint8_t, count / 8> bytes{};

    // v must be below 64; more is a broken invariant of the caller.
    bool flag(std::size_t v) const;
    void set_flag(std::size_t v, bool value);
    void encode_to(SuppressionEncoder& encoder) const;

    bool operator==(const GlobalFlags&) const = default;
};

struct GlobalBytes {
    std::array<std::uint8_t, 64> bytes{};

    void encode_to(SuppressionEncoder& encoder) const;

    bool operator==(const GlobalBytes&) const = default;
};

struct GlobalWords {
    std::array<std::uint16_t, 64> words{};

    // Each word in two bytes, big-endian when `big_endian` is set.
    void encode_to(SuppressionEncoder& encoder, bool big_endian) const;

    bool operator==(const GlobalWords&) const = default;
};

// The flags, bytes and words at the reader's position, in that order.
SuppressionResult<std::tuple<GlobalFlags, GlobalBytes, GlobalWords>>
decode_globals(SuppressionDecoder& decoder, bool big_endian);
void encode_globals(const GlobalFlags& flags, const GlobalBytes& bytes, const GlobalWords& words,
                    SuppressionEncoder& encoder, bool big_endian);

} // namespace vek_saves
