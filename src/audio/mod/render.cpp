/*
 * Renders a ProTracker module into float stereo. render_limited opens the player through
 * open_within, then pulls its 16-bit blocks through play_within and converts each value with
 * sample_value. render is that call with the WAV limit max_frames. LoopRender keeps one such play
 * interleaved and hands it out round after round from position_.
 */
#include <algorithm>

#include "audio/mod/mod_audio.h"
#include "audio/mod/player.h"
#include "support/checked.h"
#include "support/internal_failure.h"

namespace mod_audio {

Result<StereoPcm> detail::render_limited(std::span<const std::uint8_t> module, std::size_t max_plays,
                                         std::uint32_t sample_rate, std::uint64_t frame_limit) {
    // A zero play count is answered here as ZeroMaxLoops, because Player::open treats it as a
    // broken invariant.
    if (max_plays == 0) return vek::unexpected(Error::zero_max_loops());
    auto player = Player::open_within(module, max_plays, sample_rate, frame_limit);
    if (!player) return vek::unexpected(std::move(player).error());
    StereoPcm out;
    out.sample_rate = sample_rate;
    // The reserve is at most reserve_cap (2^24 frames) and at most the limit, so an estimate of
    // 10^9 frames reserves only 16777216 to begin with.
    const auto expected = static_cast<std::size_t>(std::min(player->frames_to_reserve(), frame_limit));
    out.left.reserve(expected);
    out.right.reserve(expected);
    auto played =
        play_within(*player, frame_limit, [&](std::span<const std::int16_t> block, std::uint64_t frames) {
            // frames already includes this block and never exceeds frame_limit. When it passes the
            // capacity, both lists grow together to the doubled room, e.g. capacity 4096 and
            // frames 8192 give 8192, so there is no reallocation per block.
            if (frames > out.left.capacity()) {
                const auto room =
                    vek::narrow_or_fail<std::size_t>(grown_room(frames, out.left.capacity(), frame_limit));
                out.left.reserve(room);
                out.right.reserve(room);
            }
            // Values come in left, right pairs, so i steps by two.
            for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
                out.left.push_back(sample_value(block[i]));
                out.right.push_back(sample_value(block[i + 1]));
            }
        });
    // A TooLong ends the rendering, and the frames gathered so far are dropped with it.
    if (!played) return vek::unexpected(std::move(played).error());
    return out;
}

Result<StereoPcm> render(std::span<const std::uint8_t> module, std::size_t max_plays,
                         std::uint32_t sample_rate) {
    // max_frames is what a 16-bit stereo WAV body can hold.
    return detail::render_limited(module, max_plays, sample_rate, max_frames);
}

MonoPcm StereoPcm::to_mono() const {
    MonoPcm out;
    out.sample_rate = sample_rate;
    const std::size_t n = std::min(left.size(), right.size());
    out.samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.samples.push_back((left[i] + right[i]) * 0.5f);
    return out;
}

Result<LoopRender> LoopRender::create(std::span<const std::uint8_t> module, std::uint32_t sample_rate) {
    // One play only. A TooLong or NotProTracker from render passes straight through.
    auto pcm = render(module, 1, sample_rate);
    if (!pcm) return vek::unexpected(std::move(pcm).error());
    const std::size_t n = std::min(pcm->left.size(), pcm->right.size());
    // Refusing a song without frames keeps the rule that fill relies on: a live loop is never
    // empty.
    if (n == 0) return vek::unexpected(Error::no_audio());
    LoopRender out;
    out.frames_.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out.frames_.push_back(pcm->left[i]);
        out.frames_.push_back(pcm->right[i]);
    }
    return out;
}

void LoopRender::fill(std::span<float> out) {
    const std::size_t n = frames_.size() / 2;
    // Only a moved-from loop is empty.
    vek::ensure(n != 0, "mod_audio::LoopRender: fill on an empty loop");
    // With out.size() 5, frames go to 0–1 and 2–3, and out[4] keeps its value. With n 3, position_
    // 2 steps to 0, so the loop continues across calls.
    for (std::size_t k = 0; k + 1 < out.size(); k += 2) {
        out[k] = frames_[2 * position_];
        out[k + 1] = frames_[2 * position_ + 1];
        // A compare instead of a division per frame.
        if (++position_ == n) position_ = 0;
    }
}

} // namespace mod_audio
