// The gate through which every module reaches the module renderer: a packed
// "P41A" module is unpacked into a ProTracker one, an "M.K." module is taken
// as it is, anything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/mod/mod_audio.h"
#include "audio/mod/player.h"
#include "music/error.h"

namespace vek_music {

// The input as a ProTracker module: HMP songs and Standard MIDI Files are
// WrongFormat, inputs shorter than 8 bytes TooShort, unknown ones UnknownFormat.
Result<std::vector<std::uint8_t>> to_protracker_bytes(std::span<const std::uint8_t> input);

// The module rendered once per play, up to max_plays, at sample_rate Hz; the
// renderer's errors are wrapped as ModAudio.
Result<mod_audio::StereoPcm> render_mod(std::span<const std::uint8_t> input, std::size_t max_plays,
                                        std::uint32_t sample_rate);
Result<mod_audio::LoopRender> mod_loop_render(std::span<const std::uint8_t> input, std::uint32_t sample_rate);

// The module's player, for rendering block by block instead of all at once,
// at most frame_limit frames: opened as mod_audio::Player::open_within does,
// so that a song the player reckons longer is refused as TooLong up front.
Result<mod_audio::Player> open_mod_player(std::span<const std::uint8_t> input, std::size_t max_plays,
                                          std::uint32_t sample_rate, std::uint64_t frame_limit);

} // namespace vek_music
