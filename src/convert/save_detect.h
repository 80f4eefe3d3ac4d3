// detect_save: chooses the release variant, and with it the byte order, in
// which a save is read. The header's w_timer_flag and unknown_38 tell the
// releases apart; the first variant whose predicate holds decides, and the
// whole file is then read in its byte order only.
#pragma once

#include "convert/convert.h"
#include "saves/sksave.h"
#include "saves/variant.h"

namespace vek_convert {

struct DetectedSave {
    vek_saves::SaveVariant variant = vek_saves::SaveVariant::DosRetail;
    // False for both DOS variants, true for MacRetail.
    bool big_endian = false;
    vek_saves::SaveFile save;
};

// UnrecognizedSave when no predicate holds; SaveFormat when the chosen
// variant's reading of the file fails.
Result<DetectedSave> detect_save(Input data);

} // namespace vek_convert
