/*
 * Tests the vek_wav writers and header builders by reading back the 44-byte little-endian RIFF
 * header field by field. It covers the odd-length pad byte, the byte order of samples, byte-rate
 * saturation, the u32 size limits and the exact failure messages.
 */
#include "wav/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Little-endian read, lowest byte first: the bytes 24 00 00 00 give 36.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string tag_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

// The fields are in the order the tests brace-initialize them, e.g. {44, 36, 1, 11025, 1, 8, 0}
// for an empty 8-bit mono file.
struct Expected {
    std::size_t file_len;
    std::uint32_t riff_size;
    std::uint16_t channels;
    std::uint32_t byte_rate;
    std::uint16_t block_align;
    std::uint16_t bits;
    std::uint32_t data_size;
};

void expect_header(const std::vector<std::uint8_t>& f, std::uint32_t rate, const Expected& e) {
    // ASSERT returns on a length mismatch, so the fixed reads up to offset 43 never run past a
    // short buffer.
    ASSERT_EQ(f.size(), e.file_len);
    EXPECT_EQ(tag_at(f, 0), "RIFF");
    EXPECT_EQ(u32_at(f, 4), e.riff_size);
    EXPECT_EQ(tag_at(f, 8), "WAVE");
    EXPECT_EQ(tag_at(f, 12), "fmt ");
    EXPECT_EQ(u32_at(f, 16), 16u);
    EXPECT_EQ(u16_at(f, 20), 1);
    EXPECT_EQ(u16_at(f, 22), e.channels);
    EXPECT_EQ(u32_at(f, 24), rate);
    EXPECT_EQ(u32_at(f, 28), e.byte_rate);
    EXPECT_EQ(u16_at(f, 32), e.block_align);
    EXPECT_EQ(u16_at(f, 34), e.bits);
    EXPECT_EQ(tag_at(f, 36), "data");
    EXPECT_EQ(u32_at(f, 40), e.data_size);
}

TEST(Wav, EmptyBodiesAreTheBareHeader) {
    // The RIFF size is the file length less the eight bytes of its own tag and size field. The
    // byte rate is the rate times the block align, e.g. 22050 × 2 = 44100.
    expect_header(vek_wav::pcm8_mono_to_wav(11025, {}), 11025, {44, 36, 1, 11025, 1, 8, 0});
    expect_header(vek_wav::pcm16_mono_to_wav(22050, {}), 22050, {44, 36, 1, 44100, 2, 16, 0});
    expect_header(vek_wav::pcm16_stereo_to_wav(44100, {}), 44100, {44, 36, 2, 176400, 4, 16, 0});
}

TEST(Wav, OddEightBitBodyGetsAPadByte) {
    const std::vector<std::uint8_t> samples = {0x80, 0x00, 0xFF};
    const auto f = vek_wav::pcm8_mono_to_wav(8000, samples);
    // The data size stays 3, while the file grows to 48 and the RIFF size to 40 because they count
    // the pad byte.
    expect_header(f, 8000, {48, 40, 1, 8000, 1, 8, 3});
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 44, f.begin() + 47), samples);
    EXPECT_EQ(f[47], 0);
}

TEST(Wav, SixteenBitSamplesLowByteFirstInCallerOrder) {
    const std::vector<std::int16_t> stereo = {1, -1, 0x1234, -32768};
    const auto f = vek_wav::pcm16_stereo_to_wav(44100, stereo);
    expect_header(f, 44100, {52, 44, 2, 176400, 4, 16, 8});
    const std::vector<std::uint8_t> body(f.begin() + 44, f.end());
    // Each value goes low byte first, in the order given: -1 is FF FF, 0x1234 is 34 12 and -32768
    // is 00 80.
    EXPECT_EQ(body, (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80}));
    const auto mono = vek_wav::pcm16_mono_to_wav(1000, std::vector<std::int16_t>{0x0102});
    expect_header(mono, 1000, {46, 38, 1, 2000, 2, 16, 2});
}

TEST(Wav, HeadersMatchTheWriters) {
    const std::vector<std::uint8_t> three = {1, 2, 3};
    const auto f = vek_wav::pcm8_mono_to_wav(8000, three);
    const auto h = vek_wav::pcm8_mono_header(8000, 3);
    EXPECT_TRUE(std::equal(h.begin(), h.end(), f.begin()));
    const std::vector<std::int16_t> pair = {5, 6};
    const auto s = vek_wav::pcm16_stereo_to_wav(48000, pair);
    // The header builders take the body length in bytes, so two 16-bit samples give 4.
    const auto hs = vek_wav::pcm16_stereo_header(48000, 4);
    EXPECT_TRUE(std::equal(hs.begin(), hs.end(), s.begin()));
}

TEST(Wav, ByteRateSaturatesWhenTheProductOverflows) {
    auto rate_of = [](const vek_wav::Header& h) {
        return u32_at(std::vector<std::uint8_t>(h.begin(), h.end()), 28);
    };
    // 0x7FFFFFFF × 2 still fits in 32 bits, but 0x80000000 × 2 is 2^32 and clamps to the maximum;
    // the same holds for stereo's factor of 4. An 8-bit mono rate is multiplied by 1 and cannot
    // overflow.
    EXPECT_EQ(rate_of(vek_wav::pcm16_mono_header(0x7FFFFFFF, 0)), 0xFFFFFFFEu);
    EXPECT_EQ(rate_of(vek_wav::pcm16_mono_header(0x80000000, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(rate_of(vek_wav::pcm16_stereo_header(0x3FFFFFFF, 0)), 0xFFFFFFFCu);
    EXPECT_EQ(rate_of(vek_wav::pcm16_stereo_header(0x40000000, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(rate_of(vek_wav::pcm8_mono_header(0xFFFFFFFF, 0)), 0xFFFFFFFFu);
}

TEST(Wav, OddStereoCountFailsBeforeAnySizeCheck) {
    const std::vector<std::int16_t> three = {1, 2, 3};
    // The odd count must throw with its message even though three samples are far below any size
    // limit.
    try {
        (void)vek_wav::pcm16_stereo_to_wav(44100, three);
        FAIL() << "no failure";
    } catch (const vek::InternalFailure& e) {
        EXPECT_STREQ(e.what(), "stereo sample buffer must interleave L/R pairs, got odd length 3");
    }
}

TEST(Wav, SizeLimitOfTheRiffField) {
    // 4294967258 is 0xFFFFFFFF − 37, and adding the 36 header bytes gives 4294967294. 4294967259
    // is odd, and its pad byte takes the total to 2^32, just as 4294967260 does directly.
    const auto ok = vek_wav::check_pcm8_size(4294967258u);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 4294967258u);
    for (std::uint64_t len : {4294967259ull, 4294967260ull, 0xFFFFFFFFull, ~0ull}) {
        const auto bad = vek_wav::check_pcm8_size(len);
        ASSERT_FALSE(bad) << len;
        EXPECT_EQ(bad.error().message(),
                  "sample buffer of " + std::to_string(len) + " bytes exceeds WAV's u32 RIFF size limit");
    }
    // The writers' own check: a 16-bit body of 2,147,483,629 samples fits, one more does not.
    EXPECT_NO_THROW(vek_wav::detail::check_body_size(4294967258u, 0));
    EXPECT_THROW(vek_wav::detail::check_body_size(4294967260u, 0), vek::InternalFailure);
    // 4294967259 with a second argument of 1 fails just as 4294967260 with 0 does.
    EXPECT_THROW(vek_wav::detail::check_body_size(4294967259u, 1), vek::InternalFailure);
}

TEST(Wav, HeaderBuilderNeverWrapsTheRiffSize) {
    // 36 + data_len would wrap past 32 bits: an internal failure, not a small RIFF size.
    EXPECT_NO_THROW(vek_wav::pcm16_mono_header(8000, 0xFFFFFFFF - 36));
    EXPECT_THROW(vek_wav::pcm16_mono_header(8000, 0xFFFFFFFF - 35), vek::InternalFailure);
    EXPECT_THROW(vek_wav::pcm16_stereo_header(8000, 0xFFFFFFFF), vek::InternalFailure);
    // The 8-bit header adds a pad byte for an odd length.
    EXPECT_NO_THROW(vek_wav::pcm8_mono_header(8000, 0xFFFFFFFF - 37));
    EXPECT_THROW(vek_wav::pcm8_mono_header(8000, 0xFFFFFFFF - 36), vek::InternalFailure);
}

} // namespace
