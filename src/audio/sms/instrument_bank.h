// The instruments of a song, one per program number. Voices view an
// instrument's sample bytes while they sound, so a bank outlives every
// sequencer that plays from it and is not changed meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sms_audio {

struct Instrument {
    // Unsigned 8-bit samples, 128 is silence.
    std::vector<std::uint8_t> samples;
    // The rate at which the samples play at root_key.
    std::uint32_t sample_rate = 0;
    std::uint32_t loop_start = 0;
    // The sample after the loop; no loop when it does not exceed loop_start.
    std::uint32_t loop_end = 0;
    // The amplitude follows velocity and channel volume.
    bool velocity_amp = false;
    bool interpolate = false;
    // A new note with the same channel, note and program replaces the sounding voice.
    bool retrigger_replaces = false;
    std::uint8_t root_key = 0;
};

class InstrumentBank {
public:
    InstrumentBank() = default;

    // Stores the instrument under the program, dropping one already there.
    void insert(std::uint8_t program, Instrument instrument);
    // The instrument of the program, or nullptr.
    const Instrument* get(std::uint8_t program) const;
    std::size_t size() const { return instruments_.size(); }

private:
    std::unordered_map<std::uint8_t, Instrument> instruments_;
};

} // namespace sms_audio
