#include "audio/mod/player.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/internal_failure.h"

namespace mod_audio {

namespace {

// The loader's one failure text, whatever made it refuse the module.
constexpr const char* unknown_data = "Unknown data?";

// Controls that take effect only when given at creation: dither 0 (the
// default dither is random, and dither set later as text is ignored) and a
// song end that stops output instead of fading it out.
const std::map<std::string, std::string>& initial_controls() {
    static const std::map<std::string, std::string> controls = {{"dither", "0"}, {"play.at_end", "stop"}};
    return controls;
}

// Channels 0 and 3 of every four hard left, 1 and 2 hard right.
double hard_panning(std::int32_t channel) {
    const std::int32_t c = channel % 4;
    return c == 0 || c == 3 ? -1.0 : 1.0;
}

} // namespace

struct Player::State {
    // The player keeps writing its messages to the stream it was given, so
    // the stream that drops them lives as long as the module (declared first,
    // it is destroyed last).
    std::ostream no_log{nullptr};
    std::unique_ptr<openmpt::module_ext> module;
    std::uint32_t sample_rate = 0;
    std::size_t max_plays = 1;
    std::vector<std::int16_t> block;
};

Player::Player(std::unique_ptr<State> state) : state_(std::move(state)) {}
Player::Player(Player&&) noexcept = default;
Player& Player::operator=(Player&&) noexcept = default;
Player::~Player() = default;

Result<Player> Player::open(std::span<const std::uint8_t> module, std::size_t max_plays,
                            std::uint32_t sample_rate) {
    vek::ensure(max_plays >= 1, "mod_audio::Player: at least one play");
    // The player takes a positive 32-bit signed rate; 0 would make it divide by zero.
    vek::ensure(sample_rate >= 1 &&
                    sample_rate <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()),
                "mod_audio::Player: sample rate outside the player's range");
    auto state = std::make_unique<State>();
    try {
        state->module = std::make_unique<openmpt::module_ext>(module.data(), module.size(), state->no_log,
                                                              initial_controls());
    } catch (const openmpt::exception&) {
        return vek::unexpected(Error::not_protracker(unknown_data));
    }
    openmpt::module_ext& m = *state->module;
    // Only the ProTracker importer may read the module, and only as it is
    // (not unpacked from a container first).
    if (m.get_metadata("type") != "mod" || !m.get_metadata("container").empty())
        return vek::unexpected(Error::not_protracker(unknown_data));

    m.select_subsong(0);
    const std::size_t repeats =
        std::min<std::size_t>(max_plays - 1, std::numeric_limits<std::int32_t>::max());
    m.set_repeat_count(static_cast<std::int32_t>(repeats));
    // Selecting the song resets the panning, so it is set after that and
    // before the first block.
    auto* interactive =
        static_cast<openmpt::ext::interactive2*>(m.get_interface(openmpt::ext::interactive2_id));
    vek::ensure(interactive != nullptr, "mod_audio::Player: the player has no interactive extension");
    for (std::int32_t c = 0; c < m.get_num_channels(); ++c)
        interactive->set_channel_panning(c, hard_panning(c));

    state->sample_rate = sample_rate;
    state->max_plays = max_plays;
    state->block.resize(2 * block_frames);
    return Player(std::move(state));
}

namespace {

// Below this rate a tick of the fastest tempo (2.5 s / 255) spans fewer than
// ten frames, and the reckoning of the length, which counts no whole frames
// per tick, can be off by a factor.
constexpr std::uint32_t reckoning_rate = 1000;

// Whether the reckoning rules out that the song passes the limit: off by
// about a frame per tick above reckoning_rate, it does when it lies at most
// at half the limit.
bool surely_within(const Player& player, std::uint64_t frame_limit) {
    return player.sample_rate() >= reckoning_rate && player.estimated_frames() <= frame_limit / 2;
}

} // namespace

Result<Player> Player::open_within(std::span<const std::uint8_t> module, std::size_t max_plays,
                                   std::uint32_t sample_rate, std::uint64_t frame_limit) {
    auto player = open(module, max_plays, sample_rate);
    if (!player || surely_within(*player, frame_limit)) return player;
    if (auto within = play_within(*player, frame_limit, [](std::span<const std::int16_t>, std::uint64_t) {});
        !within)
        return vek::unexpected(std::move(within).error());
    return open(module, max_plays, sample_rate);
}

std::span<const std::int16_t> Player::next_block() {
    State& s = *state_;
    const std::size_t frames = s.module->read_interleaved_stereo(static_cast<std::int32_t>(s.sample_rate),
                                                                 block_frames, s.block.data());
    vek::ensure(frames <= block_frames, "mod_audio::Player: more frames than asked for");
    return std::span<const std::int16_t>(s.block.data(), 2 * frames);
}

std::uint32_t Player::sample_rate() const { return state_->sample_rate; }

std::uint64_t Player::estimated_frames() const {
    const double seconds = state_->module->get_duration_seconds();
    const double frames = seconds * state_->sample_rate * static_cast<double>(state_->max_plays);
    if (!std::isfinite(frames) || frames <= 0) return 0;
    const double whole = std::ceil(frames);
    if (whole >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(whole);
}

std::uint64_t Player::frames_to_reserve() const { return std::min(estimated_frames(), reserve_cap); }

std::uint64_t grown_room(std::uint64_t needed, std::uint64_t room, std::uint64_t frame_limit) {
    const std::uint64_t doubled = room > frame_limit / 2 ? frame_limit : 2 * room;
    return std::min(std::max(needed, doubled), frame_limit);
}

} // namespace mod_audio
