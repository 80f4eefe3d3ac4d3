/*
 * Tests the 'snd ' resource parser and its WAV conversion against resources built by the
 * snd_builder fixture. Each test edits fields of an fx::Sound, builds bytes with fx::build, and
 * checks the header fields, loop bounds and command choice that Snd::parse returns, or its exact
 * error text. The last test compares music_snd_to_wav output byte for byte with a WAV file built
 * field by field by wav8.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "music/snd.h"
#include "support/snd_builder.h"

namespace {

namespace fx = vek_fixtures::snd;
using Bytes = std::vector<std::uint8_t>;
using vek_music::Error;
using vek_music::Snd;

// Sample i is 128 + i, cut to a byte, so neighbouring samples differ and a misplaced sample span
// fails the byte comparison.
fx::Sound sound_of(std::size_t samples) {
    fx::Sound s;
    for (std::size_t i = 0; i < samples; ++i)
        s.samples.push_back(static_cast<std::uint8_t>(128 + i));
    return s;
}

TEST(Snd, ReadsTheStandardSoundHeader) {
    fx::Sound s = sound_of(30);
    s.base_note = 72;
    const Bytes resource = fx::build(s);
    auto snd = Snd::parse(resource);
    ASSERT_TRUE(snd) << snd.error().message();
    // The samples are a view into the input, not a copy: they start right after the 22 bytes of
    // standard sound header fields at header_offset.
    EXPECT_EQ(snd->samples.data(), resource.data() + fx::header_offset(s) + 22);
    EXPECT_EQ(Bytes(snd->samples.begin(), snd->samples.end()), s.samples);
    EXPECT_EQ(snd->sample_rate, 22255u);
    EXPECT_EQ(snd->base_note, 72);
    EXPECT_EQ(snd->loop_start, 0u);
    EXPECT_EQ(snd->loop_end, 0u);
}

TEST(Snd, RoundsTheFixedPointRate) {
    // Rates are 16.16 fixed point rounded half up: 0x56EE8BA3 has integer part 0x56EE = 22254 and
    // fraction 0x8BA3 >= 0x8000, giving 22255. The top rows show no wrap: 0xFFFF8000 and
    // 0xFFFFFFFF both give 65536.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> rates = {
        {0x56EE8BA3, 22255}, {0xAC440000, 44100}, {0x00007FFF, 0},     {0x00008000, 1},
        {0xFFFF7FFF, 65535}, {0xFFFF8000, 65536}, {0xFFFFFFFF, 65536},
    };
    for (const auto& [fixed, hz] : rates) {
        fx::Sound s = sound_of(1);
        s.rate = fixed;
        auto snd = Snd::parse(fx::build(s));
        ASSERT_TRUE(snd);
        EXPECT_EQ(snd->sample_rate, hz) << std::hex << fixed;
    }
}

TEST(Snd, LoopIsCutToTheSamples) {
    struct Case {
        std::uint32_t start, end, want_start, want_end;
    };
    // With 30 samples the end is clamped to 30, so 10..100 becomes 10..30. A start at or past the
    // end, an empty loop such as 20..20, or a reversed one such as 25..5 clears both bounds to 0.
    const std::vector<Case> cases = {
        {10, 20, 10, 20}, {10, 100, 10, 30}, {30, 100, 0, 0}, {20, 20, 0, 0}, {25, 5, 0, 0}, {0, 30, 0, 30},
    };
    for (const auto& c : cases) {
        fx::Sound s = sound_of(30);
        s.loop_start = c.start;
        s.loop_end = c.end;
        auto snd = Snd::parse(fx::build(s));
        ASSERT_TRUE(snd);
        EXPECT_EQ(snd->loop_start, c.want_start) << c.start << ".." << c.end;
        EXPECT_EQ(snd->loop_end, c.want_end) << c.start << ".." << c.end;
    }
}

TEST(Snd, TakesTheFirstSampledSoundCommand) {
    fx::Sound s = sound_of(4);
    s.commands = {{0x0051, 0, std::nullopt}, {0x8050, 0, std::nullopt}};
    EXPECT_TRUE(Snd::parse(fx::build(s)));
    // The first soundCmd or bufferCmd decides, even when it points nowhere.
    s.commands = {{0x000A, 0, 0}, {0x8051, 0, 0xFFFFFF00}, {0x8050, 0, std::nullopt}};
    auto snd = Snd::parse(fx::build(s));
    ASSERT_FALSE(snd);
    EXPECT_EQ(snd.error().label(), "sound_header");
    EXPECT_EQ(snd.error().values()[0], 0xFFFFFF00u);
}

TEST(Snd, RefusesWhatItCannotDecode) {
    fx::Sound no_command = sound_of(4);
    no_command.commands = {{0x0051, 0, std::nullopt}, {0x8052, 0, std::nullopt}};
    fx::Sound format1 = sound_of(4);
    format1.format = 1;
    fx::Sound compressed = sound_of(4);
    compressed.encode = 0xFE;
    fx::Sound long_header = sound_of(4);
    long_header.length = 5;
    // Byte 5 is the low byte of the command count, so 200 commands of 8 bytes each run past the
    // 40-byte resource.
    Bytes many_commands = fx::build(sound_of(4));
    many_commands[5] = 200;
    // Without samples the build is 6 + 8 + 22 = 36 bytes with the header at 0xe; dropping a byte
    // leaves the header one byte short.
    Bytes cut_header = fx::build(sound_of(0));
    cut_header.pop_back();
    struct Case {
        const char* what;
        Bytes input;
        std::string message;
    };
    // Five bytes fall one short of the 6-byte header, and 13 fall one short of that header plus
    // one 8-byte command. A length of 5 over 4 samples runs the data at 0x24 past 40 bytes.
    const std::vector<Case> cases = {
        {"five bytes", {0, 2, 0, 0, 0}, "input ended before 6 bytes were available (got 5)"},
        {"format 1", fx::build(format1), "unsupported 'snd ' format: 1 (only format 2 is decoded)"},
        {"commands beyond", many_commands, "offset 0x6 (command_block) is outside the 40-byte input"},
        {"command one byte short",
         {0, 2, 0, 0, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0},
         "offset 0x6 (command_block) is outside the 13-byte input"},
        {"no sampled-sound command", fx::build(no_command), "'snd ' resource has no soundCmd or bufferCmd"},
        {"header cut", cut_header, "offset 0xe (sound_header) is outside the 35-byte input"},
        {"encoded samples", fx::build(compressed),
         "unsupported 'snd ' encoding: 0xfe (only stdSH / 0x00 is decoded)"},
        {"samples beyond", fx::build(long_header), "offset 0x24 (sample_data) is outside the 40-byte input"},
    };
    for (const auto& c : cases) {
        auto snd = Snd::parse(c.input);
        ASSERT_FALSE(snd) << c.what;
        EXPECT_EQ(snd.error().message(), c.message) << c.what;
    }
}

Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// The RIFF/WAVE file of unsigned 8-bit mono samples, written out field by field.
Bytes wav8(std::uint32_t rate, const Bytes& samples) {
    const auto n = static_cast<std::uint32_t>(samples.size());
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts WAVE, the 24-byte fmt chunk and the 8-byte data header (36), plus the
    // data and its pad. The fmt chunk holds PCM tag 1, one channel, the rate twice (each frame is
    // one byte), block align 1 and 8 bits.
    for (auto part :
         {le32(36 + n + n % 2), Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}, le32(16), Bytes{1, 0, 1, 0},
          le32(rate), le32(rate), Bytes{1, 0, 8, 0, 'd', 'a', 't', 'a'}, le32(n), samples})
        out.insert(out.end(), part.begin(), part.end());
    // RIFF chunks are padded to even length; the pad byte is not counted in the data chunk's size.
    if (n % 2) out.push_back(0);
    return out;
}

TEST(SndToWav, WritesAnEightBitMonoFile) {
    // Zero, three and four samples cover the empty file, the odd length that needs a pad byte and
    // the even one.
    for (const std::size_t n : std::vector<std::size_t>{0, 3, 4}) {
        fx::Sound s = sound_of(n);
        s.rate = 0xAC440000;
        auto wav = vek_convert::music_snd_to_wav(fx::build(s));
        ASSERT_TRUE(wav) << wav.error().message();
        EXPECT_EQ(*wav, wav8(44100, s.samples)) << n;
    }
    // A format word of 1 is refused, and the converter reports it as MusicFormat with the parser's
    // own message.
    auto refused = vek_convert::music_snd_to_wav(Bytes{0, 1, 0, 0, 0, 0});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), vek_convert::ConvertError::Kind::MusicFormat);
    EXPECT_EQ(refused.error().message(), "unsupported 'snd ' format: 1 (only format 2 is decoded)");
}

} // namespace
