/*
 * Builds complete RIFF/WAVE files and bare 44-byte headers for three PCM layouts: 8-bit mono,
 * 16-bit mono and 16-bit stereo. Each public writer runs the size check, and the stereo writer
 * also checks its sample count. make_header then fills the header from a Layout, and the writer
 * appends the samples. The two 16-bit writers share pcm16_file, which writes each sample low byte
 * first. check_body_size turns a file whose 36 + body + pad would not fit the 32-bit RIFF size
 * into an internal failure. check_pcm8_size reports the same limit as an InvalidData result
 * instead.
 */
#include "wav/wav.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "support/internal_failure.h"

namespace vek_wav {

namespace {

struct Layout {
    std::uint16_t channels;
    std::uint16_t bits;
};

// block_align follows from these: 1 byte for 8-bit mono, 2 for 16-bit mono, 4 for 16-bit stereo.
constexpr Layout pcm8_mono{1, 8};
constexpr Layout pcm16_mono{1, 16};
constexpr Layout pcm16_stereo{2, 16};

// Little-endian: 0x1234 is stored as 0x34, 0x12.
void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One wording for both the internal failure and the InvalidData refusal.
std::string size_limit_text(std::uint64_t body_len) {
    return fmt::format("sample buffer of {} bytes exceeds WAV's u32 RIFF size limit", body_len);
}

// The header for a body of data_len bytes followed by `pad` pad bytes.
Header make_header(Layout layout, std::uint32_t sample_rate, std::uint32_t data_len, std::uint32_t pad) {
    // The header functions take data_len straight from their callers, so the limit is checked here
    // as well; data_len = max_body_len with pad 1 fails.
    detail::check_body_size(data_len, pad);
    const auto block_align = static_cast<std::uint16_t>(layout.channels * layout.bits / 8);
    const std::uint64_t byte_rate64 = std::uint64_t{sample_rate} * block_align;
    // With block_align at most 4, the clamp only takes effect for sample rates above about 1.07
    // billion, where rate × 4 passes 2^32 − 1.
    const std::uint32_t byte_rate = byte_rate64 > std::numeric_limits<std::uint32_t>::max()
                                        ? std::numeric_limits<std::uint32_t>::max()
                                        : static_cast<std::uint32_t>(byte_rate64);
    Header h{};
    std::uint8_t* p = h.data();
    std::copy_n("RIFF", 4, p);
    // The RIFF size counts everything after its own field: the 36 remaining header bytes, the body
    // and the pad byte. For 3 bytes of 8-bit audio this is 36 + 3 + 1 = 40.
    put_u32(p + 4, 36 + data_len + pad);
    std::copy_n("WAVEfmt ", 8, p + 8);
    put_u32(p + 16, 16);
    put_u16(p + 20, 1);
    put_u16(p + 22, layout.channels);
    put_u32(p + 24, sample_rate);
    put_u32(p + 28, byte_rate);
    put_u16(p + 32, block_align);
    put_u16(p + 34, layout.bits);
    std::copy_n("data", 4, p + 36);
    // The data chunk size leaves the pad byte out.
    put_u32(p + 40, data_len);
    return h;
}

std::vector<std::uint8_t> pcm16_file(Layout layout, std::uint32_t sample_rate,
                                     std::span<const std::int16_t> samples) {
    // Computed in 64 bits, so the byte count cannot wrap before the check on the next line guards
    // the u32 cast.
    const std::uint64_t body = std::uint64_t{samples.size()} * 2;
    detail::check_body_size(body, 0);
    const Header h = make_header(layout, sample_rate, static_cast<std::uint32_t>(body), 0);
    std::vector<std::uint8_t> out(h.size() + body);
    std::copy(h.begin(), h.end(), out.begin());
    std::uint8_t* p = out.data() + h.size();
    for (const std::int16_t s : samples) {
        // The cast keeps the two's complement bits: −1 becomes 0xFFFF and is written as 0xFF,
        // 0xFF.
        put_u16(p, static_cast<std::uint16_t>(s));
        p += 2;
    }
    return out;
}

} // namespace

namespace detail {

void check_stereo_count(std::size_t values) {
    if (values % 2 != 0) {
        vek::fail_internal(
            fmt::format("stereo sample buffer must interleave L/R pairs, got odd length {}", values));
    }
}

void check_body_size(std::uint64_t body_len, std::uint64_t pad) {
    // Ordered so that neither test overflows: the first keeps max_body_len − body_len from going
    // below zero, and the second compares pad against what is left.
    if (body_len > max_body_len || pad > max_body_len - body_len)
        vek::fail_internal(size_limit_text(body_len));
}

} // namespace detail

std::vector<std::uint8_t> pcm8_mono_to_wav(std::uint32_t sample_rate, std::span<const std::uint8_t> samples) {
    const std::uint64_t body = samples.size();
    // An odd body gets one pad byte. For example, 3 samples give pad 1 and a 44 + 4 = 48-byte
    // file.
    const std::uint32_t pad = body % 2;
    detail::check_body_size(body, pad);
    const Header h = make_header(pcm8_mono, sample_rate, static_cast<std::uint32_t>(body), pad);
    std::vector<std::uint8_t> out;
    out.reserve(h.size() + body + pad);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), samples.begin(), samples.end());
    if (pad) out.push_back(0);
    return out;
}

std::vector<std::uint8_t> pcm16_mono_to_wav(std::uint32_t sample_rate,
                                            std::span<const std::int16_t> samples) {
    return pcm16_file(pcm16_mono, sample_rate, samples);
}

std::vector<std::uint8_t> pcm16_stereo_to_wav(std::uint32_t sample_rate,
                                              std::span<const std::int16_t> samples) {
    detail::check_stereo_count(samples.size());
    return pcm16_file(pcm16_stereo, sample_rate, samples);
}

Header pcm8_mono_header(std::uint32_t sample_rate, std::uint32_t data_len) {
    // Uses the same pad rule as pcm8_mono_to_wav, so the header matches what that writer would
    // produce.
    return make_header(pcm8_mono, sample_rate, data_len, data_len % 2);
}

Header pcm16_mono_header(std::uint32_t sample_rate, std::uint32_t data_len) {
    return make_header(pcm16_mono, sample_rate, data_len, 0);
}

Header pcm16_stereo_header(std::uint32_t sample_rate, std::uint32_t data_len) {
    return make_header(pcm16_stereo, sample_rate, data_len, 0);
}

vek::Result<std::uint32_t, InvalidData> check_pcm8_size(std::uint64_t len) {
    // max_body_len itself is odd, so its padded length is one byte over the limit; the largest odd
    // length accepted is max_body_len − 2. Testing len first also catches the wrap of len + 1 at
    // the top of u64.
    const std::uint64_t padded = len + (len % 2);
    if (len > max_body_len || padded > max_body_len)
        return vek::unexpected(InvalidData(size_limit_text(len)));
    return static_cast<std::uint32_t>(len);
}

} // namespace vek_wav
