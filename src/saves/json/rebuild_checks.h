// What the rebuild of a save document checks before it writes: that the file
// it writes reads back as the document says. A save's headers count its
// sections in 8- and 16-bit fields, detection reads the variant from two
// header words, the head of the bit stream is as long as the counts in its
// game-state block say, and a value keeps only the bits its mask stores;
// a document that would not survive any of these is refused.
#pragma once

#include "saves/gameplay.h"
#include "saves/json/error.h"
#include "saves/save_header.h"
#include "saves/sksave.h"
#include "saves/variant.h"

namespace vek_saves::json {

// Detection reads the header, written in the variant's byte order, as that variant.
Result<void> check_header_variant(const SaveHeader& header, SaveVariant variant);

// The dungeon header derived from the section lengths describes them.
Result<void> check_sections(const SaveFile& save);

// Every value of the gameplay sections fits the bits that its mask stores.
Result<void> check_stored_bits(const GameplaySections& gameplay, bool beta);

// The champion and timer lists are as long as the document's game-state
// block announces.
Result<void> check_list_counts(const GameplaySections& gameplay);

// check_list_counts, and the lists are as long as the head of the stored
// bit stream holds, so that the re-encoded head ends where the stored one did.
Result<void> check_head_counts(const GameplaySections& gameplay, const SaveFile& save, bool beta);

// The re-encoded head ends within the stored bit stream, so that the file's
// gameplay sections are read from its bit stream without its flush byte. A
// head beyond the flush byte as well is left to the re-encode, which reports
// that the stored stream is too short.
Result<void> check_head_room(const GameplaySections& gameplay, const SaveFile& save, bool beta);

} // namespace vek_saves::json
