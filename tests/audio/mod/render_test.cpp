/*
 * Checks mod_audio rendering of ProTracker modules assembled by the fixture builder. It covers how
 * long one or more plays last at a given rate, that renders repeat exactly, channel panning for 4
 * and 8 channels, and the pitch of a looped sample. It also covers refusals with their exact
 * messages and rates that break an invariant. The frame limit is tested through render_limited,
 * Player::open_within and play_within, together with the grown_room arithmetic. The last tests
 * cover LoopRender's wrap-around and StereoPcm's mono mixdown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "audio/mod/mod_audio.h"
#include "audio/mod/player.h"
#include "support/internal_failure.h"
#include "support/mod_builder.h"

namespace {

namespace fx = vek_fixtures::mod;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t rate = 44100;
// One pattern at speed 6 and 125 bpm: 64 rows of 6 ticks of 882 frames.
constexpr std::size_t pattern_frames = 64 * 6 * 882;
// The pitch test adds 12 to this note index to get the octave above.
constexpr std::uint8_t c2 = 13; // period 428

// A square wave of 32 samples per cycle, looped over its whole length.
fx::Sample square(std::size_t cycles = 8) {
    fx::Sample s;
    // −100 is stored as the byte 156 (two's complement), so the loop swings between +100 and −100.
    for (std::size_t i = 0; i < 32 * cycles; ++i)
        s.data.push_back(static_cast<std::uint8_t>(i % 32 < 16 ? 100 : -100));
    // ProTracker counts sample lengths in two-byte words, so the default 256 bytes become 128.
    s.repeat_length = static_cast<std::uint16_t>(s.data.size() / 2);
    return s;
}

// One position with the square struck on `channel` at row 0.
fx::Song one_note(std::size_t channel, std::uint8_t note = c2) {
    fx::Song song;
    song.samples = {square()};
    fx::Pattern p{};
    p[0][channel] = {note, 1, 0, 0};
    song.positions = {p};
    return song;
}

// EXPECT rather than ASSERT, so the failure message is recorded and an empty StereoPcm is
// returned; the caller's size checks then fail instead of dereferencing an error.
mod_audio::StereoPcm render(const Bytes& module, std::size_t plays = 1) {
    auto pcm = mod_audio::render(module, plays, rate);
    EXPECT_TRUE(pcm) << pcm.error().message();
    return pcm ? *pcm : mod_audio::StereoPcm{};
}

bool silent(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

// Upward zero crossings per second.
double pitch(const std::vector<float>& v) {
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        crossings += v[i - 1] < 0 && v[i] >= 0;
    return static_cast<double>(crossings) * rate / static_cast<double>(v.size());
}

// One play is one pattern of 64 × 6 × 882 = 338688 frames per channel, and three plays are three
// times that. At 22050 Hz a tick lasts 441 frames, so the length halves to 169344.
TEST(ModRender, PlaysTheSongOnceOrMoreAndStopsAtItsEnd) {
    const Bytes module = fx::protracker(one_note(0));
    const auto once = render(module);
    EXPECT_EQ(once.sample_rate, rate);
    EXPECT_EQ(once.left.size(), pattern_frames);
    EXPECT_EQ(once.right.size(), pattern_frames);
    const auto thrice = render(module, 3);
    EXPECT_EQ(thrice.left.size(), 3 * pattern_frames);
    const auto at_22050 = mod_audio::render(module, 1, 22050);
    ASSERT_TRUE(at_22050);
    EXPECT_EQ(at_22050->left.size(), pattern_frames / 2);
}

TEST(ModRender, IsTheSameEveryTime) {
    const Bytes module = fx::protracker(one_note(1));
    const auto a = render(module);
    const auto b = render(module);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

// Each render sounds one channel only. Channels 0 and 3 must be heard on the left alone, and 1 and
// 2 on the right alone.
TEST(ModRender, PansChannelsHardLeftRightRightLeft) {
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const auto pcm = render(fx::protracker(one_note(channel)));
        const bool left = channel == 0 || channel == 3;
        EXPECT_EQ(silent(pcm.left), !left) << channel;
        EXPECT_EQ(silent(pcm.right), left) << channel;
    }
}

// Writes the 8CHN module by hand. The pattern is 64 rows × 8 channels × 4 bytes, and row 0 of the
// tested channel starts at byte 4 × channel. Panning repeats every four channels: 4 and 7 sound
// left, 5 and 6 sound right.
TEST(ModRender, EightChannelsPanInTheSamePattern) {
    const auto square_sample = square();
    for (std::size_t channel = 0; channel < 8; ++channel) {
        fx::ProTracker m;
        m.mark = "8CHN";
        m.samples = {{static_cast<std::uint16_t>(square_sample.data.size() / 2), 0, 64, 0,
                      square_sample.repeat_length}};
        m.sample_data = square_sample.data;
        m.song_length = 1;
        m.order = {0};
        Bytes pattern(64 * 8 * 4, 0);
        const auto cell = fx::protracker_cell(fx::period_of(c2), 1, 0, 0);
        std::copy(cell.begin(), cell.end(), pattern.begin() + static_cast<std::ptrdiff_t>(4 * channel));
        m.patterns = {pattern};
        const auto pcm = render(fx::build(m));
        const bool left = channel % 4 == 0 || channel % 4 == 3;
        EXPECT_EQ(silent(pcm.left), !left) << channel;
        EXPECT_EQ(silent(pcm.right), left) << channel;
    }
}

TEST(ModRender, LoopedSamplePlaysAtItsPeriod) {
    // Period 428 plays 3546895 / 428 samples per second; 32 per cycle.
    const double expected = 3546895.0 / 428.0 / 32.0;
    const auto low = render(fx::protracker(one_note(0)));
    EXPECT_NEAR(pitch(low.left), expected, expected * 0.01);
    const auto high = render(fx::protracker(one_note(0, c2 + 12)));
    EXPECT_NEAR(pitch(high.left), 2 * expected, expected * 0.02);
}

// A minimal XM header (4 channels, one order) that also carries "M.K." at 1080.
Bytes xm_with_mark() {
    // Starts with an XM header yet holds the ProTracker mark at 1080, so the refusal must come
    // from more than the mark alone.
    Bytes m(1084 + 1024, 0);
    const std::string id = "Extended Module: ";
    std::copy(id.begin(), id.end(), m.begin());
    m[37] = 0x1A;
    m[58] = 0x04, m[59] = 0x01; // version 1.04
    // 20 + 1 × 256 = 276, little-endian.
    m[60] = 20, m[61] = 1;      // header size 276
    m[64] = 1;                  // song length
    m[68] = 4;                  // channels
    m[76] = 6, m[78] = 125;     // speed, tempo
    m[1080] = 'M', m[1081] = '.', m[1082] = 'K', m[1083] = '.';
    return m;
}

TEST(ModRender, RefusesWhatItCannotPlay) {
    const Bytes junk = {'n', 'o', ' ', 'm', 'o', 'd', 'u', 'l', 'e'};
    struct Case {
        const char* what;
        Bytes input;
        std::size_t plays;
        std::string message;
    };
    // Junk with 0 plays gets the plays message, not the format one, so the plays count is refused
    // before the bytes are parsed.
    const std::vector<Case> cases = {
        {"no plays", junk, 0, "max_loops = 0 renders endlessly; use LoopRender for streaming"},
        {"no plays of a module", fx::protracker(one_note(0)), 0,
         "max_loops = 0 renders endlessly; use LoopRender for streaming"},
        {"junk", junk, 1, "not a ProTracker module: Unknown data?"},
        {"empty", {}, 1, "not a ProTracker module: Unknown data?"},
        {"another format", xm_with_mark(), 1, "not a ProTracker module: Unknown data?"},
    };
    for (const auto& c : cases) {
        auto pcm = mod_audio::render(c.input, c.plays, rate);
        ASSERT_FALSE(pcm) << c.what;
        EXPECT_EQ(pcm.error().message(), c.message) << c.what;
    }
}

// Rate 0 and rate 0x80000000 throw as invariant failures, while 1 Hz still renders.
TEST(ModRender, ARateThePlayerCannotTakeIsABrokenInvariant) {
    const Bytes module = fx::protracker(one_note(0));
    EXPECT_THROW((void)mod_audio::render(module, 1, 0), vek::InternalFailure);
    EXPECT_THROW((void)mod_audio::render(module, 1, 0x80000000u), vek::InternalFailure);
    EXPECT_TRUE(mod_audio::render(module, 1, 1));
}

TEST(ModRender, StopsAtTheFrameLimit) {
    const Bytes module = fx::protracker(one_note(0));
    // A limit of exactly the song's length passes. One frame less is refused as TooLong, and the
    // message names that limit.
    EXPECT_TRUE(mod_audio::detail::render_limited(module, 1, rate, pattern_frames));
    auto over = mod_audio::detail::render_limited(module, 1, rate, pattern_frames - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), mod_audio::Error::Kind::TooLong);
    EXPECT_EQ(over.error().message(), "module plays longer than the " + std::to_string(pattern_frames - 1) +
                                          " frames a WAV file can hold");
}

TEST(ModRender, RefusesPastTheLimitHoweverThePlayerReckonsTheLength) {
    // The player's reckoning of the length may be off a little (every tick
    // is a whole number of frames), or by a factor at a low hz, where a
    // tick spans a frame or less: at 7 Hz it is far too short. A song of
    // exactly the limit renders within its room; one frame more is refused,
    // and, the reckoning being near the limit or the rate low, by the
    // play-through before the rendering keeps a frame.
    const Bytes module = fx::protracker(one_note(0));
    // At each rate the real length is taken from a full render. A limit equal to it passes, and
    // one frame less is refused by both open_within and render_limited.
    for (const std::uint32_t hz : {44100u, 1001u, 7u}) {
        const auto whole = mod_audio::render(module, 1, hz);
        ASSERT_TRUE(whole) << hz;
        const std::uint64_t frames = whole->left.size();
        auto player = mod_audio::Player::open(module, 1, hz);
        ASSERT_TRUE(player);

        auto at_limit = mod_audio::detail::render_limited(module, 1, hz, frames);
        ASSERT_TRUE(at_limit) << hz;
        EXPECT_EQ(at_limit->left, whole->left) << hz;
        EXPECT_EQ(at_limit->right, whole->right) << hz;
        // The output buffers never grow past the limit, not even as spare capacity.
        EXPECT_LE(at_limit->left.capacity(), frames) << hz;
        EXPECT_LE(at_limit->right.capacity(), frames) << hz;

        ASSERT_TRUE(mod_audio::Player::open_within(module, 1, hz, frames)) << hz;
        auto refused_first = mod_audio::Player::open_within(module, 1, hz, frames - 1);
        ASSERT_FALSE(refused_first) << hz;
        EXPECT_EQ(refused_first.error().kind(), mod_audio::Error::Kind::TooLong) << hz;

        auto over = mod_audio::detail::render_limited(module, 1, hz, frames - 1);
        ASSERT_FALSE(over) << hz;
        EXPECT_EQ(over.error().kind(), mod_audio::Error::Kind::TooLong) << hz;
        EXPECT_EQ(over.error().message(), "module plays longer than the " + std::to_string(frames - 1) +
                                              " frames a WAV file can hold")
            << hz;

        // Nothing past the limit is handed over before the refusal.
        std::uint64_t handed = 0;
        // The callback's second argument is remembered so the test can check that no count past
        // the limit was handed over before play_within failed.
        auto played = mod_audio::play_within(
            *player, frames - 1, [&](std::span<const std::int16_t>, std::uint64_t n) { handed = n; });
        EXPECT_FALSE(played) << hz;
        EXPECT_LE(handed, frames - 1) << hz;
    }
}

// The room doubles unless needed is larger, and it is capped at the limit. In the last case, most
// / 2 + 1 doubled would wrap past the top of u64, yet the result is still most.
TEST(ModRender, GrownRoomDoublesWithinTheLimit) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t needed, room, limit, grown;
    };
    const std::vector<Case> cases = {
        {10, 8, 100, 16},   // twice the room
        {40, 8, 100, 40},   // more than twice: what is needed
        {90, 60, 100, 100}, // twice would pass the limit
        {5, 0, 100, 5},     // no room yet
        {most, most / 2 + 1, most, most},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mod_audio::grown_room(c.needed, c.room, c.limit), c.grown)
            << c.needed << " " << c.room << " " << c.limit;
}

TEST(LoopRender, HandsOutWholeFramesAndStartsAgain) {
    // frames() holds left and right interleaved, so one pattern gives 2 × 338688 floats.
    auto loop = mod_audio::LoopRender::create(fx::protracker(one_note(0)), rate);
    ASSERT_TRUE(loop) << loop.error().message();
    const std::vector<float> frames = loop->frames();
    ASSERT_EQ(frames.size(), 2 * pattern_frames);
    // Five floats hold only two whole frames. fill writes four values, leaves the fifth at 7.0 and
    // advances the position by 2 frames.
    std::vector<float> out(5, 7.0f);
    loop->fill(out);
    EXPECT_EQ(out, (std::vector<float>{frames[0], frames[1], frames[2], frames[3], 7.0f}));
    EXPECT_EQ(loop->position(), 2u);
    // This fill covers the remaining frames exactly, so the position wraps to 0 and the next fill
    // starts again from frames[0].
    std::vector<float> rest(2 * (pattern_frames - 2));
    loop->fill(rest);
    EXPECT_EQ(loop->position(), 0u);
    std::vector<float> again(2);
    loop->fill(again);
    EXPECT_EQ(again, (std::vector<float>{frames[0], frames[1]}));
}

TEST(StereoPcm, MonoIsTheMeanOverTheCommonFrames) {
    // Left has 3 values and right has 2, so only 2 frames are mixed: (1 + −1) / 2 = 0 and (0.5 +
    // 0.5) / 2 = 0.5. The third left value is dropped.
    const mod_audio::StereoPcm pcm{{1.0f, 0.5f, 0.25f}, {-1.0f, 0.5f}, 8000};
    const auto mono = pcm.to_mono();
    EXPECT_EQ(mono.samples, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(mono.sample_rate, 8000u);
}

} // namespace
