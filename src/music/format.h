// The kinds of music container that detect() tells apart.
#pragma once

#include <string_view>

namespace vek_music {

enum class Format {
    Hmp,    // HMP song, "HMIMIDIP" at offset 0
    Mod,    // ProTracker module, "M.K." at offset 1080
    ModP41, // module packed with The Player 4.1A, "P41A" at offset 0
    Smf,    // Standard MIDI File, "MThd" at offset 0
};

// The display text: "Hmp", "Mod", "Mod (packed with The Player 4.1A)", "Smf".
std::string_view format_name(Format format);

} // namespace vek_music
