/*
 * Renders OPL3 frames by adding each channel into the left and/or right sum that its OutputFlags
 * name. It also sets those flags per channel, with a bounds check.
 */
#include "audio/opl/opl3.h"

#include "support/internal_failure.h"

namespace opl_audio {

StereoFrame Opl3::render_frame(float gain) {
    const auto& t = tables::table::T();
    const Lfo l = lfo(am_counter, pm_counter);
    std::int32_t left = 0;
    std::int32_t right = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::int32_t s = channels[i].render(t, l.tremolo, l.vibrato);
        // A channel with both flags off is still rendered like the others but is added to neither
        // sum.
        if (outputs[i].left) left += s;
        if (outputs[i].right) right += s;
    }
    advance_lfo(am_counter, pm_counter);
    return {output(left, gain), output(right, gain)};
}

void Opl3::set_output(std::size_t channel, bool left, bool right) {
    // Channels 0 to 17 only.
    vek::ensure(channel < outputs.size(), "OPL3 channel index out of range");
    outputs[channel] = {left, right};
}

} // namespace opl_audio
