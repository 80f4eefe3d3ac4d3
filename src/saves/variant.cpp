/*
 * Gives each save variant the fixed name that to_string returns.
 */
#include "saves/variant.h"

#include "support/internal_failure.h"

namespace vek_saves {

std::string_view to_string(SaveVariant variant) {
    switch (variant) {
    case SaveVariant::DosRetail:
        return "dos-retail";
    case SaveVariant::MacRetail:
        return "mac-retail";
    case SaveVariant::DosBetaV09:
        return "dos-beta-v09";
    }
    // Reached only for a value outside the three enumerators.
    vek::fail_internal("unknown SaveVariant");
}

} // namespace vek_saves
