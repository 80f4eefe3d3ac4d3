// mod_audio::Error: why a module could not be rendered. The loader's own
// failure text travels inside NotProTracker.
#pragma once

#include <cstdint>
#include <string>

#include "support/error.h"
#include "support/result.h"

namespace mod_audio {

class Error final : public vek::Error {
public:
    enum class Kind {
        ZeroMaxLoops,
        NotProTracker,
        NoAudio,
        // The song plays longer than a 16-bit stereo WAV file can hold.
        TooLong,
    };

    static Error zero_max_loops();
    static Error not_protracker(std::string loader_text);
    static Error no_audio();
    static Error too_long(std::uint64_t max_frames);

    Kind kind() const { return kind_; }
    // The loader's text of a NotProTracker, else empty.
    const std::string& loader_text() const { return loader_text_; }
    // The frame limit that a TooLong passed, else 0.
    std::uint64_t max_frames() const { return max_frames_; }

    std::string message() const override;

private:
    explicit Error(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string loader_text_;
    std::uint64_t max_frames_ = 0;
};

template <class T> using Result = vek::Result<T, Error>;

} // namespace mod_audio
