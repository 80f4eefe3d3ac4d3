#include "convert/mod_wav.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/mod/player.h"
#include "music/mod_render.h"
#include "support/checked.h"
#include "wav/wav.h"

namespace vek_convert {

namespace {

// The song is played once at 44100 Hz.
constexpr std::size_t plays = 1;
constexpr std::uint32_t render_rate = 44100;

// The converted value of every 16-bit player value, through its float form,
// indexed by the value + 32768: one lookup per sample instead of the
// conversion's arithmetic.
using Pcm16Table = std::vector<std::int16_t>;

Pcm16Table pcm16_table() {
    Pcm16Table table(65536);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] =
            float_to_pcm16(mod_audio::sample_value(static_cast<std::int16_t>(static_cast<int>(i) - 32768)));
    return table;
}

} // namespace

std::int16_t float_to_pcm16(float x) {
    // A NaN has no nearest integer; it is taken as silence.
    if (std::isnan(x)) return 0;
    const float limited = std::clamp(x, -1.0f, 1.0f);
    const float scaled = limited * 32767.0f;
    // Adding one half in double precision is exact for every float of this
    // size, so truncating toward zero rounds halves away from zero.
    const double d = scaled;
    return static_cast<std::int16_t>(d + (d < 0 ? -0.5 : 0.5));
}

// The song is rendered block by block and each block converted as it comes,
// into the block that the C interface hands over, so that the call holds
// little more than the WAV file it returns: a module of a few kilobytes may
// play for hours. Converting the player's value through its float form gives
// each sample exactly as converting the whole rendered song would. A song
// longer than frame_limit frames is the renderer's TooLong, and the block
// never grows beyond a file of frame_limit frames.
Result<vek::MallocBytes> detail::render_mod_wav(Input data, std::uint64_t frame_limit) {
    auto player = vek_music::open_mod_player(data, plays, render_rate, frame_limit);
    if (!player) return vek::unexpected(player.error());
    constexpr std::size_t header_size = std::tuple_size_v<vek_wav::Header>;
    const auto file_size = [](std::uint64_t frames) {
        return vek::narrow_or_fail<std::size_t>(
            vek::add_or_fail<std::uint64_t>(header_size, vek::mul_or_fail<std::uint64_t>(4, frames)));
    };
    vek::MallocBytes out;
    out.reserve(file_size(std::min(player->frames_to_reserve(), frame_limit)));
    out.extend(header_size); // written once the length is known
    const Pcm16Table table = pcm16_table();
    auto played = mod_audio::play_within(
        *player, frame_limit, [&](std::span<const std::int16_t> block, std::uint64_t frames) {
            const std::uint64_t room = (out.capacity() - header_size) / 4;
            if (frames > room) out.reserve(file_size(mod_audio::grown_room(frames, room, frame_limit)));
            // Plain pointers, which byte stores cannot alias, keep the loop tight.
            std::uint8_t* dst = out.extend(2 * block.size());
            const std::int16_t* converted = table.data();
            for (const std::int16_t v : block) {
                const auto s = static_cast<std::uint16_t>(converted[v + 32768]);
                *dst++ = static_cast<std::uint8_t>(s);
                *dst++ = static_cast<std::uint8_t>(s >> 8);
            }
        });
    if (!played) return vek::unexpected(vek_music::Error::mod_audio(std::move(played).error()));
    const std::uint64_t body = out.size() - header_size;
    const auto header = vek_wav::pcm16_stereo_header(render_rate, vek::narrow_or_fail<std::uint32_t>(body));
    std::copy(header.begin(), header.end(), out.data());
    out.shrink_to_fit();
    return out;
}

} // namespace vek_convert
