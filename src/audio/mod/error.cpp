/*
 * Builds the module-rendering errors: each factory sets the kind and only the detail field that
 * kind's message reads, and message() turns the kind into its text.
 */
#include "audio/mod/error.h"

#include <fmt/format.h>

#include "support/internal_failure.h"

namespace mod_audio {

Error Error::zero_max_loops() { return Error(Kind::ZeroMaxLoops); }

Error Error::not_protracker(std::string loader_text) {
    Error e(Kind::NotProTracker);
    e.loader_text_ = std::move(loader_text);
    return e;
}

Error Error::no_audio() { return Error(Kind::NoAudio); }

Error Error::too_long(std::uint64_t max_frames) {
    Error e(Kind::TooLong);
    e.max_frames_ = max_frames;
    return e;
}

std::string Error::message() const {
    switch (kind_) {
    case Kind::ZeroMaxLoops:
        return "max_loops = 0 renders endlessly; use LoopRender for streaming";
    case Kind::NotProTracker:
        return "not a ProTracker module: " + loader_text_;
    case Kind::NoAudio:
        return "module renders no audio";
    case Kind::TooLong:
        return fmt::format("module plays longer than the {} frames a WAV file can hold", max_frames_);
    }
    // Reached only if kind_ holds a value outside the four named kinds, since the switch returns
    // for each of them.
    vek::fail_internal("mod_audio::Error: unknown kind");
}

} // namespace mod_audio
