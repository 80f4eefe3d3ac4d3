// Builds Macintosh 'snd ' resources of format 2 from the format description:
// format, reference count, command count, the 8-byte commands, then the
// 22-byte standard sound header and its unsigned 8-bit samples. All values are
// big-endian. Nothing here uses the code under test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vek_fixtures::snd {

using Bytes = std::vector<std::uint8_t>;

struct Command {
    std::uint16_t cmd = 0x8051; // bufferCmd with the offset flag
    std::uint16_t param1 = 0;
    // Empty: the offset of the sound header that follows the commands.
    std::optional<std::uint32_t> param2;
};

struct Sound {
    std::uint16_t format = 2;
    std::vector<Command> commands = {Command{}};
    // 16.16 fixed point; 0x56EE8BA3 is the Macintosh's 22254.5454 Hz.
    std::uint32_t rate = 0x56EE8BA3;
    std::uint32_t loop_start = 0;
    std::uint32_t loop_end = 0;
    std::uint8_t encode = 0;
    std::uint8_t base_note = 60;
    Bytes samples;
    // Stored instead of the number of samples.
    std::optional<std::uint32_t> length;
};

// Where the sound header goes: right after the commands.
std::uint32_t header_offset(const Sound& s);
Bytes build(const Sound& s);

} // namespace vek_fixtures::snd
