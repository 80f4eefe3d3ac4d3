// vek_wav: uncompressed PCM audio as a complete RIFF/WAVE file in memory, a
// 44-byte little-endian header followed by the samples.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/result.h"

namespace vek_wav {

using Header = std::array<std::uint8_t, 44>;

// An input/output error marked as invalid data.
class InvalidData final : public vek::Error {
public:
    explicit InvalidData(std::string text) : text_(std::move(text)) {}
    std::string message() const override { return text_; }

private:
    std::string text_;
};

// The largest body (pad byte included) whose RIFF size 36 + body fits in 32 bits.
inline constexpr std::uint64_t max_body_len = 0xFFFFFFFFull - 36;

// Unsigned 8-bit mono; an odd body gets one pad byte 0.
std::vector<std::uint8_t> pcm8_mono_to_wav(std::uint32_t sample_rate, std::span<const std::uint8_t> samples);
// Signed 16-bit mono, each sample low byte first.
std::vector<std::uint8_t> pcm16_mono_to_wav(std::uint32_t sample_rate, std::span<const std::int16_t> samples);
// Signed 16-bit stereo interleaved left, right; the count must be even.
std::vector<std::uint8_t> pcm16_stereo_to_wav(std::uint32_t sample_rate,
                                              std::span<const std::int16_t> samples);

// The 44 header bytes for a body of data_len bytes, exactly as the matching
// writer lays them out. A data_len whose RIFF size does not fit 32 bits is an
// internal failure.
Header pcm8_mono_header(std::uint32_t sample_rate, std::uint32_t data_len);
Header pcm16_mono_header(std::uint32_t sample_rate, std::uint32_t data_len);
Header pcm16_stereo_header(std::uint32_t sample_rate, std::uint32_t data_len);

// The length as u32 when an 8-bit body of `len` bytes (rounded up to even)
// fits the RIFF size field.
vek::Result<std::uint32_t, InvalidData> check_pcm8_size(std::uint64_t len);

// The checks the writers run before laying out a file; exposed for tests,
// since the sizes they refuse cannot be allocated in one.
namespace detail {
void check_stereo_count(std::size_t values);
// body_len: bytes without the pad; pad: 0 or 1.
void check_body_size(std::uint64_t body_len, std::uint64_t pad);
} // namespace detail

} // namespace vek_wav
