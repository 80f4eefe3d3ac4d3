/*
 * Maps each Format to its display name. The final call is reached only for a value outside the
 * enumeration.
 */
#include "music/format.h"

#include "support/internal_failure.h"

namespace vek_music {

std::string_view format_name(Format format) {
    switch (format) {
    case Format::Hmp:
        return "Hmp";
    case Format::Mod:
        return "Mod";
    case Format::ModP41:
        return "Mod (packed with The Player 4.1A)";
    case Format::Smf:
        return "Smf";
    }
    vek::fail_internal("vek_music::Format: unknown value");
}

} // namespace vek_music
