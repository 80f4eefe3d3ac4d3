// The interface both chip models offer the sequencer: load a patch into a
// channel, tune it, route it to the outputs, reach its operators (to start and
// end notes), and render one output frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/opl/bank.h"
#include "audio/opl/voice.h"

namespace opl_audio {

struct StereoFrame {
    float left = 0.0f;
    float right = 0.0f;
};

class Chip {
public:
    virtual ~Chip() = default;

    // Every channel of the chip, in order.
    virtual std::span<Channel> all_channels() = 0;
    virtual std::span<const Channel> all_channels() const = 0;
    // Advances every channel by one frame and answers the output, each side
    // scaled by `gain` and kept within -1 to 1. A mono chip answers the same
    // value on both sides.
    virtual StereoFrame render_frame(float gain) = 0;
    // Sends a channel to the left and right outputs; a mono chip has one
    // output and ignores this.
    virtual void set_output(std::size_t channel, bool left, bool right) = 0;

    std::size_t channel_count() const { return all_channels().size(); }
    // The channel at an index below channel_count(); any other index is a
    // broken invariant.
    Channel& channel(std::size_t index);
    const Channel& channel(std::size_t index) const;
    void apply_patch(std::size_t channel_index, const OplPatch& patch) {
        channel(channel_index).apply_patch(patch);
    }
    void set_frequency(std::size_t channel_index, std::uint16_t fnum, std::uint8_t block) {
        channel(channel_index).set_frequency(fnum, block);
    }

protected:
    Chip() = default;
    Chip(const Chip&) = default;
    Chip& operator=(const Chip&) = default;

    // The tremolo attenuation and vibrato position of the chip's two
    // low-frequency counters.
    struct Lfo {
        std::uint16_t tremolo;
        std::uint8_t vibrato;
    };
    static Lfo lfo(std::uint32_t am_counter, std::uint32_t pm_counter);
    // Moves both counters on by one frame.
    static void advance_lfo(std::uint32_t& am_counter, std::uint32_t& pm_counter);
    // A sum of channel outputs as an output value: scaled to -1..1, times the gain.
    static float output(std::int32_t sum, float gain);
};

} // namespace opl_audio
