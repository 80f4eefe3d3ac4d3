// mod_audio: ProTracker modules rendered into floating-point stereo, once for
// a number of plays (render) or as an endless loop for streaming (LoopRender).
// Each sample is the player's signed 16-bit output divided by 32768.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/mod/error.h"

namespace mod_audio {

// A 16-bit player value as a float sample: v / 32768, exact in single precision.
inline float sample_value(std::int16_t v) { return static_cast<float>(v) * (1.0f / 32768.0f); }

struct MonoPcm {
    std::vector<float> samples;
    std::uint32_t sample_rate = 0;
};

struct StereoPcm {
    std::vector<float> left;
    std::vector<float> right;
    std::uint32_t sample_rate = 0;

    // (left + right) / 2 over the frames both lists have.
    MonoPcm to_mono() const;
};

// The song played at most max_plays times at sample_rate Hz, rendered
// completely. A song that plays longer than max_frames (player.h) is TooLong.
Result<StereoPcm> render(std::span<const std::uint8_t> module, std::size_t max_plays,
                         std::uint32_t sample_rate);

class LoopRender {
public:
    // One play of the song, kept for looping; a song without frames is NoAudio.
    static Result<LoopRender> create(std::span<const std::uint8_t> module, std::uint32_t sample_rate);

    // Overwrites whole frames (left, right) of `out` with the next frames of
    // the loop, starting again at frame 0 after the last one; a last odd
    // value is left as it was.
    void fill(std::span<float> out);

    // The frames of one play, interleaved left, right.
    const std::vector<float>& frames() const { return frames_; }
    // The index of the next frame to hand out.
    std::size_t position() const { return position_; }

private:
    // Made only by create(), which refuses a song without frames.
    LoopRender() = default;

    std::vector<float> frames_;
    std::size_t position_ = 0;
};

namespace detail {
// render() with another frame limit, so tests can reach it.
Result<StereoPcm> render_limited(std::span<const std::uint8_t> module, std::size_t max_plays,
                                 std::uint32_t sample_rate, std::uint64_t frame_limit);
} // namespace detail

} // namespace mod_audio
