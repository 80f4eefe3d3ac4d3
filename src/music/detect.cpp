/*
 * Sorts music input into a container format by comparing fixed magic strings at fixed offsets and
 * returning the first match.
 */
#include "music/detect.h"

#include "music/parse.h"

namespace vek_music {

using parse::has_magic;

Result<Format> detect(std::span<const std::uint8_t> input) {
    // Eight bytes is the length of "HMIMIDIP", the longest magic tested at offset 0.
    if (input.size() < 8) return vek::unexpected(Error::too_short(8, input.size()));
    if (has_magic(input, 0, "HMIMIDIP")) return Format::Hmp;
    if (has_magic(input, 0, "MThd")) return Format::Smf;
    if (has_magic(input, 0, "P41A")) return Format::ModP41;
    // Because this test runs last, an input that starts with one of the three offset-0 magics is
    // never reported as Mod.
    if (has_magic(input, 1080, "M.K.")) return Format::Mod;
    return vek::unexpected(Error::unknown_format());
}

} // namespace vek_music
