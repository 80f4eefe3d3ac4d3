/*
 * Turns an input into ProTracker bytes and hands them to the mod_audio renderer, player or loop
 * renderer. to_protracker_bytes tests the known magics in a fixed order. HMP and SMF headers are
 * refused, a "P41A" module is unpacked through ModP41, and a module with the "M.K." mark at byte
 * 1080 is copied unchanged. The renderer's own errors reach callers through wrapped.
 */
#include "music/mod_render.h"

#include "music/mod_p41.h"
#include "music/parse.h"

namespace vek_music {

namespace {

constexpr std::size_t mark_offset = 1080;

// Passes the value through, or turns a mod_audio error into this component's ModAudio error.
template <class T> Result<T> wrapped(mod_audio::Result<T> r) {
    if (!r) return vek::unexpected(Error::mod_audio(std::move(r).error()));
    return std::move(*r);
}

} // namespace

Result<std::vector<std::uint8_t>> to_protracker_bytes(std::span<const std::uint8_t> input) {
    // Eight bytes is the longest magic tested at offset 0. An input too short for the mark at byte
    // 1080 makes has_magic false and ends as UnknownFormat.
    if (input.size() < 8) return vek::unexpected(Error::too_short(8, input.size()));
    if (parse::has_magic(input, 0, "HMIMIDIP")) return vek::unexpected(Error::wrong_format(Format::Hmp));
    if (parse::has_magic(input, 0, "MThd")) return vek::unexpected(Error::wrong_format(Format::Smf));
    if (parse::has_magic(input, 0, "P41A")) {
        auto packed = ModP41::parse(input);
        if (!packed) return vek::unexpected(std::move(packed).error());
        return packed->to_protracker();
    }
    if (parse::has_magic(input, mark_offset, "M.K."))
        return std::vector<std::uint8_t>(input.begin(), input.end());
    return vek::unexpected(Error::unknown_format());
}

Result<mod_audio::StereoPcm> render_mod(std::span<const std::uint8_t> input, std::size_t max_plays,
                                        std::uint32_t sample_rate) {
    auto module = to_protracker_bytes(input);
    if (!module) return vek::unexpected(std::move(module).error());
    return wrapped(mod_audio::render(*module, max_plays, sample_rate));
}

Result<mod_audio::LoopRender> mod_loop_render(std::span<const std::uint8_t> input,
                                              std::uint32_t sample_rate) {
    auto module = to_protracker_bytes(input);
    if (!module) return vek::unexpected(std::move(module).error());
    return wrapped(mod_audio::LoopRender::create(*module, sample_rate));
}

Result<mod_audio::Player> open_mod_player(std::span<const std::uint8_t> input, std::size_t max_plays,
                                          std::uint32_t sample_rate, std::uint64_t frame_limit) {
    auto module = to_protracker_bytes(input);
    if (!module) return vek::unexpected(std::move(module).error());
    // Conversion errors come first. A zero max_plays is then refused before the player is opened.
    if (max_plays == 0) return vek::unexpected(Error::mod_audio(mod_audio::Error::zero_max_loops()));
    return wrapped(mod_audio::Player::open_within(*module, max_plays, sample_rate, frame_limit));
}

} // namespace vek_music
