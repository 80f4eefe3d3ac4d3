#include "convert/mod_wav.h"

#include <algorithm>
#include <cmath>

#include "audio/mod/player.h"
#include "music/mod_render.h"
#include "support/internal_failure.h"
#include "wav/wav.h"

namespace vek_convert {

namespace {

// The song is played once at 44100 Hz.
constexpr std::size_t plays = 1;
constexpr std::uint32_t render_rate = 44100;

} // namespace

std::int16_t float_to_pcm16(float x) {
    // A NaN has no nearest integer; it is taken as silence.
    if (std::isnan(x)) return 0;
    const float limited = std::clamp(x, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(limited * 32767.0f));
}

// The song is rendered block by block and each block converted as it comes,
// so that only the WAV file grows with the song's length: a module of a few
// kilobytes may play for hours. Converting the player's value through its
// float form gives each sample exactly as converting the whole rendered
// song would.
Result<Bytes> detail::render_mod_wav(Input data, std::uint64_t frame_limit) {
    auto player = vek_music::open_mod_player(data, plays, render_rate);
    if (!player) return vek::unexpected(player.error());
    constexpr std::size_t header_size = std::tuple_size_v<vek_wav::Header>;
    Bytes out;
    out.reserve(header_size + 4 * static_cast<std::size_t>(std::min(player->expected_frames(), frame_limit)));
    out.resize(header_size);
    std::uint64_t frames = 0;
    for (auto block = player->next_block(); !block.empty(); block = player->next_block()) {
        const std::size_t n = block.size() / 2;
        if (n > frame_limit - frames) vek::fail_internal("rendered module exceeds the WAV size limit");
        frames += n;
        std::size_t at = out.size();
        out.resize(at + 2 * block.size());
        for (const std::int16_t v : block) {
            const auto s = static_cast<std::uint16_t>(float_to_pcm16(mod_audio::sample_value(v)));
            out[at++] = static_cast<std::uint8_t>(s);
            out[at++] = static_cast<std::uint8_t>(s >> 8);
        }
    }
    const auto header = vek_wav::pcm16_stereo_header(render_rate, static_cast<std::uint32_t>(4 * frames));
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

} // namespace vek_convert
