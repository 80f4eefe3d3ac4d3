// The OPL2 model: 9 two-operator channels mixed into one mono output.
#pragma once

#include <array>
#include <cstdint>

#include "audio/opl/seq/chip.h"

namespace opl_audio {

class Opl2 final : public Chip {
public:
    // A silent chip: every operator Off at full attenuation.
    Opl2() = default;

    std::span<Channel> all_channels() override { return channels; }
    std::span<const Channel> all_channels() const override { return channels; }
    StereoFrame render_frame(float gain) override;
    void set_output(std::size_t, bool, bool) override {}

    std::array<Channel, 9> channels{};
    std::uint32_t am_counter = 0;
    std::uint32_t pm_counter = 0;
};

} // namespace opl_audio
