/*
 * Renders one OPL2 frame: every channel reads the same LFO values, and their sum becomes one mono
 * value on both sides.
 */
#include "audio/opl/opl2.h"

namespace opl_audio {

StereoFrame Opl2::render_frame(float gain) {
    const auto& t = tables::table::T();
    const Lfo l = lfo(am_counter, pm_counter);
    std::int32_t sum = 0;
    for (auto& c : channels)
        sum += c.render(t, l.tremolo, l.vibrato);
    // The counters advance once per frame, after every channel has rendered with their current
    // values.
    advance_lfo(am_counter, pm_counter);
    const float out = output(sum, gain);
    return {out, out};
}

} // namespace opl_audio
