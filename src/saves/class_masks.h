// The two object-class masks that the record stream's coding takes from a
// graphics archive: which chest types are money boxes, and which creature
// species use the alternate creature mask (whose possessions carry index
// offsets).
#pragma once

#include <cstdint>

#include "saves/checkcode/coder.h"

namespace vek_graphics {
class Archive;
}

namespace vek_saves {

// Bit k set when the archive has an entry (20, k, 5, 64), k from 0 to 7.
std::uint8_t compute_moneybox_cls2_mask(const vek_graphics::Archive& archive);

// Bit i set for species i (0 to 127) whose form, the inline value of
// (15, i, 11, 5), else of (15, i, 11, 4), else i itself, is below 64 and a
// member of the alternate-form set.
SpeciesMask compute_creature_alt_species_mask(const vek_graphics::Archive& archive);

} // namespace vek_saves
