// The OPL3 model: 18 two-operator channels, each sent to the left output, the
// right output, both or neither.
#pragma once

#include <array>
#include <cstdint>

#include "audio/opl/seq/chip.h"

namespace opl_audio {

// Where one channel is heard.
struct OutputFlags {
    bool left = true;
    bool right = true;
};

class Opl3 final : public Chip {
public:
    // A silent chip with every channel on both outputs.
    Opl3() = default;

    std::span<Channel> all_channels() override { return channels; }
    std::span<const Channel> all_channels() const override { return channels; }
    StereoFrame render_frame(float gain) override;
    void set_output(std::size_t channel, bool left, bool right) override;

    std::array<OutputFlags, 18> outputs{};
    std::array<Channel, 18> channels{};
    std::uint32_t am_counter = 0;
    std::uint32_t pm_counter = 0;
};

} // namespace opl_audio
