// detect_dungeon: chooses the byte order in which a dungeon file is read.
// Nothing in the file states it, so each order is tried in turn and the first
// whose header is plausible and whose claimed size fits the input wins.
#pragma once

#include "convert/convert.h"
#include "dungeon/endian.h"

namespace vek_convert {

// Little-endian first, then big-endian; UnrecognizedDungeon when neither fits.
Result<vek_dungeon::ByteOrder> detect_dungeon(Input data);

} // namespace vek_convert
