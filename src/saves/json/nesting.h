// How deep the record stream's JSON form nests. A chain's records sit two
// brackets below the records that hold them (the record's object and its
// "sub_records" array), so a chain nested deep enough in the bit stream
// makes a document that no reader, ours included, accepts.
#pragma once

#include "saves/json/error.h"
#include "saves/records/record_stream.h"

namespace vek_saves::json {

// Whether the "record_stream" member of a "vek-save" document stays within
// the brackets a reader may hold open; the field named is the top-level
// chain that nests deepest.
Result<void> check_nesting(const RecordStream& stream);

} // namespace vek_saves::json
