// Where a record stream read back from a written save first differs from the
// stream it was written from, named as the re-encode's refusals name fields.
#pragma once

#include <optional>

#include "saves/records/record_stream.h"
#include "saves/suppression.h"

namespace vek_saves {

// Nothing when the lists the record stream codes (inventories, cursor item,
// timer links, tile chains, cloud postfix) hold the same in `got` and
// `want`; otherwise an Unencodable error at the first place that differs, in
// the order the coders write them, down to the record member or body byte,
// with the value written and the one read back, e.g. "cannot encode
// `tile_chains[3].appended_records.records[0].data[3]`: tile (1, 0) of map 0
// would read back otherwise from the written save: 0xff reads back as 0x3d".
// A tile entry's position is not compared: the writer holds every entry to
// its tile's place in walk order.
std::optional<SuppressionError> read_back_difference(const RecordStream& got, const RecordStream& want);

} // namespace vek_saves
