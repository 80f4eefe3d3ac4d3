// The tracker-module player behind mod_audio, driven the same way on every
// call so that its output is reproducible: a ProTracker module is loaded, its
// channels are panned hard left or right (left, right, right, left, repeating
// every four channels), the song plays a given number of times and stops at
// its end without a fade-out, and 16-bit output is pulled in blocks of
// block_frames frames without dither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/mod/error.h"
#include "wav/wav.h"

namespace mod_audio {

// The most frames one rendering may give: what a 16-bit stereo WAV file can hold.
inline constexpr std::uint64_t max_frames = vek_wav::max_body_len / 4;

class Player {
public:
    // Output is pulled in blocks of this many frames: the player's output
    // differs slightly with other block sizes.
    static constexpr std::size_t block_frames = 4096;

    // Loads the module; max_plays (at least 1) is how often the song plays,
    // sample_rate (1 to 2^31 - 1) the output rate in Hz; other values are a
    // broken invariant of the caller.
    // A module that the ProTracker loader refuses is NotProTracker with
    // "Unknown data?".
    static Result<Player> open(std::span<const std::uint8_t> module, std::size_t max_plays,
                               std::uint32_t sample_rate);
    // As open, for a rendering of at most frame_limit frames. Unless the
    // player reckons the song well within the limit (at most half of it, at
    // a rate where every tick spans many frames), the song is first played
    // through without keeping a frame, and is TooLong once it passes the
    // limit, so that its rendering is refused without holding gigabytes
    // first; should it end within the limit, the player is opened again for
    // the rendering.
    static Result<Player> open_within(std::span<const std::uint8_t> module, std::size_t max_plays,
                                      std::uint32_t sample_rate, std::uint64_t frame_limit);

    Player(Player&&) noexcept;
    Player& operator=(Player&&) noexcept;
    ~Player();

    // The next block of frames, interleaved left, right; empty once the song
    // has ended. The view lasts until the next call.
    std::span<const std::int16_t> next_block();

    std::uint32_t sample_rate() const;
    // The song's length times the plays as the player reckons it, in frames,
    // rounded up and saturating; 0 when the player cannot tell. The frames it
    // gives may differ: every tick is a whole number of frames, at least one.
    std::uint64_t estimated_frames() const;
    // How many frames to reserve room for: the estimate, but at most
    // reserve_cap frames, so that an estimate cannot make a huge allocation;
    // a longer song grows its buffer as it plays.
    std::uint64_t frames_to_reserve() const;
    static constexpr std::uint64_t reserve_cap = std::uint64_t{1} << 24;

private:
    struct State;
    explicit Player(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Pulls the rest of the song block by block and hands each block, with the
// frames pulled so far (the block's included), to take(block, frames). Once
// the song passes frame_limit frames it is TooLong, and the block that would
// pass the limit is not handed over.
template <class Take> Result<void> play_within(Player& player, std::uint64_t frame_limit, Take&& take) {
    std::uint64_t frames = 0;
    for (auto block = player.next_block(); !block.empty(); block = player.next_block()) {
        const std::uint64_t n = block.size() / 2;
        if (n > frame_limit - frames) return vek::unexpected(Error::too_long(frame_limit));
        frames += n;
        take(block, frames);
    }
    return {};
}

// The room, in frames, that a buffer with room for `room` frames grows to
// when it must hold `needed` (at most frame_limit): twice its room, so that
// growing stays linear in the song's length, but never beyond the limit.
std::uint64_t grown_room(std::uint64_t needed, std::uint64_t room, std::uint64_t frame_limit);

} // namespace mod_audio
