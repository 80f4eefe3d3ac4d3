// Rendering modules through the music component and the WAV export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/mod_wav.h"
#include "music/mod_render.h"
#include "support/mod_builder.h"

namespace {

namespace fx = vek_fixtures::mod;
using Bytes = std::vector<std::uint8_t>;

// Two positions of a looped square wave and a sample played once, with
// notes, a volume slide and a portamento on all four channels.
fx::Song two_positions() {
    fx::Song song;
    fx::Sample square;
    // Sixteen bytes of +90 then sixteen of -90, stored as 90 and 166, give a 32-byte period, so
    // the repeat_length of 32 spans exactly one cycle of the 64-byte sample.
    for (int i = 0; i < 64; ++i)
        square.data.push_back(static_cast<std::uint8_t>(i % 32 < 16 ? 90 : -90));
    square.repeat_length = 32;
    fx::Sample ramp;
    // A sawtooth of signed bytes from -128 to 127, about 7.8 cycles over 2000 bytes, at volume 40.
    for (int i = 0; i < 2000; ++i)
        ramp.data.push_back(static_cast<std::uint8_t>(i % 256 - 128));
    ramp.volume = 40;
    song.samples = {square, ramp};
    fx::Pattern a{};
    // The last two values of each cell are the ProTracker effect and its parameter: 0xA slides
    // volume, 3 is a tone portamento and 0xC sets volume.
    a[0] = {{{13, 1, 0, 0}, {20, 2, 0, 0}, {25, 1, 0xA, 0x02}, {8, 2, 0, 0}}};
    a[16][0] = {15, 1, 3, 0x10};
    a[32][3] = {1, 1, 0xC, 0x20};
    fx::Pattern b{};
    // Effect 0 with parameter 0x37 is a ProTracker arpeggio; 0xA with 0x80 below slides volume up
    // by 8.
    b[0][1] = {30, 2, 0, 0x37};
    b[8][2] = {0, 0, 0xA, 0x80};
    song.positions = {a, b};
    return song;
}

TEST(RenderMod, PackedModuleSoundsLikeItsUnpackedTwin) {
    const fx::Song song = two_positions();
    // The second argument is the number of plays (max_loops in the error text below), the third
    // the output rate; the packed and ProTracker encodings of one song must render to identical
    // floats.
    auto packed = vek_music::render_mod(fx::p41a(song), 1, 44100);
    ASSERT_TRUE(packed) << packed.error().message();
    auto plain = vek_music::render_mod(fx::protracker(song), 1, 44100);
    ASSERT_TRUE(plain) << plain.error().message();
    // Two positions × 64 rows × 6 ticks × 882 frames = 677,376 frames per channel, where 882 is
    // 44100 / 50, the frames in one tick at that rate.
    EXPECT_EQ(packed->left.size(), 2u * 64 * 6 * 882);
    EXPECT_EQ(packed->left, plain->left);
    EXPECT_EQ(packed->right, plain->right);
}

TEST(RenderMod, ErrorsOfTheRendererAreWrapped) {
    auto zero = vek_music::render_mod(fx::protracker(two_positions()), 0, 44100);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().kind(), vek_music::Error::Kind::ModAudio);
    EXPECT_EQ(zero.error().message(), "max_loops = 0 renders endlessly; use LoopRender for streaming");
    // The format is checked before the number of plays.
    auto hmp = vek_music::render_mod(Bytes{'H', 'M', 'I', 'M', 'I', 'D', 'I', 'P'}, 0, 44100);
    ASSERT_FALSE(hmp);
    EXPECT_EQ(hmp.error().message(), "unexpected music format for this operation: Hmp");
    // At 22050 Hz a tick is 441 frames; frames() holds twice the 2 × 64 × 6 × 441 = 338,688 frames
    // that one play gives per channel.
    auto loop = vek_music::mod_loop_render(fx::p41a(two_positions()), 22050);
    ASSERT_TRUE(loop) << loop.error().message();
    EXPECT_EQ(loop->frames().size(), 2u * 2 * 64 * 6 * 441);
}

TEST(FloatToPcm16, LimitsScalesAndRoundsHalvesAway) {
    // The conversion scales by 32767, clamps to ±32767 so -32768 never appears, rounds halves away
    // from zero and turns NaN into 0: 0.5 gives 16383.5 → 16384, 32767/32768 gives 32766.00003 →
    // 32766, and -1/32768 gives -0.99997 → -1.
    const std::vector<std::pair<float, std::int16_t>> cases = {
        {1.0f, 32767},
        {-1.0f, -32767},
        {2.5f, 32767},
        {-3.0f, -32767},
        {0.5f, 16384},
        {-0.5f, -16384},
        {32767.0f / 32768.0f, 32766},
        {-1.0f / 32768.0f, -1},
        {0.0f, 0},
        {-0.0f, 0},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [x, want] : cases)
        EXPECT_EQ(vek_convert::float_to_pcm16(x), want) << x;
}

// Little-endian 32-bit read with no bounds check; callers must first make sure four bytes exist,
// as the size assertion below does for the header.
std::uint32_t le32_at(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

TEST(RenderModWav, IsTheRenderedSongAsSixteenBitStereo) {
    const Bytes module = fx::p41a(two_positions());
    auto rendered = vek_convert::music_render_mod_wav(module);
    ASSERT_TRUE(rendered) << rendered.error().message();
    const Bytes wav_bytes(rendered->data(), rendered->data() + rendered->size());
    const Bytes* wav = &wav_bytes;
    auto pcm = vek_music::render_mod(module, 1, 44100);
    ASSERT_TRUE(pcm);
    const std::size_t frames = pcm->left.size();
    // A 44-byte RIFF/WAVE header, then 4 bytes per frame for two 16-bit channels.
    ASSERT_EQ(wav->size(), 44 + 4 * frames);
    EXPECT_EQ(Bytes(wav->begin(), wav->begin() + 4), (Bytes{'R', 'I', 'F', 'F'}));
    // The RIFF size counts everything after its own 8 bytes: the other 36 header bytes plus the
    // data.
    EXPECT_EQ(le32_at(*wav, 4), 36 + 4 * frames);
    EXPECT_EQ(le32_at(*wav, 20), 0x00020001u); // PCM, two channels
    EXPECT_EQ(le32_at(*wav, 24), 44100u);
    EXPECT_EQ(le32_at(*wav, 28), 4 * 44100u);
    EXPECT_EQ(le32_at(*wav, 32), 0x00100004u); // four bytes per frame, 16 bits
    EXPECT_EQ(le32_at(*wav, 40), 4 * frames);
    // Each frame: the left then the right sample, converted one by one.
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // The cast to uint16 keeps the two's-complement bits, so -1 is written as FF FF, low byte
        // first.
        const auto l = static_cast<std::uint16_t>(vek_convert::float_to_pcm16(pcm->left[i]));
        const auto r = static_cast<std::uint16_t>(vek_convert::float_to_pcm16(pcm->right[i]));
        const Bytes expected = {static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(l >> 8),
                                static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8)};
        // Counting mismatches reports a broken export once rather than once per frame.
        mismatches += !std::equal(expected.begin(), expected.end(),
                                  wav->begin() + static_cast<std::ptrdiff_t>(44 + 4 * i));
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(RenderModWav, FailuresShowTheMusicText) {
    struct Case {
        const char* what;
        Bytes input;
        std::string message;
    };
    // Zero bytes with M, '.', K at offsets 1080 to 1082 and a zero at 1083 leave the four-byte
    // mark incomplete, so no container matches.
    Bytes junk_mk(1084, 0);
    junk_mk[1080] = 'M', junk_mk[1081] = '.', junk_mk[1082] = 'K';
    // Each failure must come back as MusicFormat with the music layer's text unchanged; the packed
    // case has 32 in its sample-count byte, one over the limit of 31.
    const std::vector<Case> cases = {
        {"empty", {}, "input ended before 8 bytes were available (got 0)"},
        {"SMF", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, "unexpected music format for this operation: Smf"},
        {"no mark", junk_mk, "unrecognized music container format"},
        {"packed, 32 samples",
         {'P', '4', '1', 'A', 0, 1, 32, 0},
         "Player 4.1A structure invalid: sample count 32 exceeds the ProTracker limit 31"},
    };
    for (const auto& c : cases) {
        auto wav = vek_convert::music_render_mod_wav(c.input);
        ASSERT_FALSE(wav) << c.what;
        EXPECT_EQ(wav.error().kind(), vek_convert::ConvertError::Kind::MusicFormat) << c.what;
        EXPECT_EQ(wav.error().message(), c.message) << c.what;
    }
}

TEST(RenderModWav, ASongLongerThanTheLimitIsTooLong) {
    // The export at smaller limits: the song of exactly the limit is the
    // whole file; one frame more is the renderer's refusal, shown as it is.
    const Bytes module = fx::p41a(two_positions());
    const std::uint64_t frames = 2 * 64 * 6 * 882;
    struct Case {
        std::uint64_t limit;
        bool fits;
    };
    // A limit equal to the song's length succeeds; one frame less, a small limit and zero are
    // refused, with the limit quoted in the text.
    const std::vector<Case> cases = {{frames, true}, {frames - 1, false}, {4096, false}, {0, false}};
    for (const auto& c : cases) {
        auto wav = vek_convert::detail::render_mod_wav(module, c.limit);
        if (c.fits) {
            ASSERT_TRUE(wav) << c.limit << ": " << wav.error().message();
            EXPECT_EQ(wav->size(), 44 + 4 * frames) << c.limit;
            continue;
        }
        ASSERT_FALSE(wav) << c.limit;
        EXPECT_EQ(wav.error().kind(), vek_convert::ConvertError::Kind::MusicFormat) << c.limit;
        EXPECT_EQ(wav.error().message(),
                  "module plays longer than the " + std::to_string(c.limit) + " frames a WAV file can hold");
    }
}

} // namespace
