/*
 * Reads a format-2 'snd ' resource. It first reads a 6-byte head whose word at offset 4 counts
 * 8-byte commands. The first command with code 0x8050 or 0x8051 supplies, in its 32-bit param2,
 * the offset of a 22-byte sound header. The header holds the sample count at +4, the 16.16 rate at
 * +8, the loop ends at +12 and +16, the encoding at +20 and the base note at +21, and the samples
 * follow it. Every offset is checked against the resource length in 64-bit arithmetic before it is
 * read. to_wav wraps the samples as parsed.
 */
#include "music/snd.h"

#include <algorithm>
#include <optional>

#include "music/parse.h"
#include "wav/wav.h"

namespace vek_music {

namespace {

using parse::read_u16;
using parse::read_u32;

constexpr std::uint16_t sampled_sound_format = 2;
constexpr std::uint64_t commands_at = 6;
constexpr std::uint64_t command_size = 8;
constexpr std::uint64_t sound_header_size = 22;
// soundCmd (0x8050) and bufferCmd (0x8051), both with the flag that makes
// param2 an offset into the resource.
constexpr std::uint16_t sampled_sound_command = 0x8050;

} // namespace

Result<Snd> Snd::parse(std::span<const std::uint8_t> resource) {
    const std::uint64_t len = resource.size();
    // Six bytes cover the format word and the command count.
    if (len < commands_at) return vek::unexpected(Error::too_short(commands_at, resource.size()));
    const std::uint16_t format = read_u16(resource, 0);
    if (format != sampled_sound_format) return vek::unexpected(Error::snd_format(format));
    const std::uint64_t commands = read_u16(resource, 4);
    // The count is 16-bit, so 6 + 8 * 65535 cannot overflow 64 bits.
    if (commands_at + command_size * commands > len)
        return vek::unexpected(Error::out_of_range("command_block", commands_at, len));

    std::optional<std::uint64_t> header;
    for (std::uint64_t i = 0; i < commands && !header; ++i) {
        const std::uint64_t at = commands_at + command_size * i;
        // Clearing bit 0 matches both codes; the loop stops at the first match, and later commands
        // are ignored.
        if ((read_u16(resource, at) & ~1u) == sampled_sound_command) header = read_u32(resource, at + 4);
    }
    if (!header) return vek::unexpected(Error::snd_no_command());
    const std::uint64_t h = *header;
    if (h + sound_header_size > len) return vek::unexpected(Error::out_of_range("sound_header", h, len));
    const std::uint8_t encode = resource[static_cast<std::size_t>(h + 20)];
    // Only encoding 0, the standard header, is accepted.
    if (encode != 0) return vek::unexpected(Error::snd_encoding(encode));
    const std::uint64_t count = read_u32(resource, h + 4);
    if (h + sound_header_size + count > len)
        return vek::unexpected(Error::out_of_range("sample_data", h + sound_header_size, len));

    Snd snd;
    snd.samples =
        resource.subspan(static_cast<std::size_t>(h + sound_header_size), static_cast<std::size_t>(count));
    // 16.16 fixed point, halves rounded up; a rate of 0xFFFF8000 or more gives 65536.
    snd.sample_rate = static_cast<std::uint32_t>((std::uint64_t{read_u32(resource, h + 8)} + 0x8000) >> 16);
    const std::uint64_t loop_start = read_u32(resource, h + 12);
    // The loop end is clamped to the sample count. With 500 samples, a loop of 100 to 900 becomes
    // 100 to 500, while 600 to 900 becomes 600 to 500 and leaves no loop.
    const std::uint64_t loop_end = std::min<std::uint64_t>(read_u32(resource, h + 16), count);
    if (loop_start < loop_end) {
        snd.loop_start = static_cast<std::uint32_t>(loop_start);
        snd.loop_end = static_cast<std::uint32_t>(loop_end);
    }
    snd.base_note = resource[static_cast<std::size_t>(h + 21)];
    return snd;
}

std::vector<std::uint8_t> Snd::to_wav() const { return vek_wav::pcm8_mono_to_wav(sample_rate, samples); }

} // namespace vek_music
