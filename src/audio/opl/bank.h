// FM instrument patches and the instrument set of the chip model: melodic
// patches by program number and drum patches by note number. Header-only, so
// that the bank-file reader of vek_music can build an OplBank without linking
// the chip model.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace opl_audio {

// One operator of a two-operator instrument.
struct OperatorPatch {
    bool key_scale_rate = false;
    bool sustaining = false;
    bool tremolo = false;
    bool vibrato = false;
    std::uint8_t multiplier = 0;  // 0 to 15
    std::uint8_t total_level = 0; // 0 to 63, attenuation
    std::uint8_t attack_rate = 0; // 0 to 15 each
    std::uint8_t decay_rate = 0;
    std::uint8_t sustain_level = 0;
    std::uint8_t release_rate = 0;
    std::uint8_t waveform = 0;        // 0 to 3
    std::uint8_t key_scale_level = 0; // 0 to 3

    bool operator==(const OperatorPatch&) const = default;
};

// One two-operator instrument.
struct OplPatch {
    OperatorPatch modulator;
    OperatorPatch carrier;
    std::uint8_t feedback = 0; // 0 to 7
    // 0: the modulator modulates the carrier; 1: both operators are heard.
    std::uint8_t connection = 0;

    bool operator==(const OplPatch&) const = default;
};

class OplBank {
public:
    // An empty bank: no melodic patch and no drum.
    OplBank() = default;

    // Sets or replaces the drum patch of a note.
    void insert_drum(std::uint8_t note, const OplPatch& patch) { drums[note] = patch; }
    // The drum patch of a note, or none.
    std::optional<OplPatch> drum(std::uint8_t note) const {
        const auto it = drums.find(note);
        if (it == drums.end()) return std::nullopt;
        return it->second;
    }

    // Indexed by program number.
    std::array<std::optional<OplPatch>, 128> melodic{};
    std::unordered_map<std::uint8_t, OplPatch> drums;
};

} // namespace opl_audio
