// Changing the records of a decoded record stream while keeping its cloud
// postfix in step. Coding some records queues a postfix entry: a missile
// among a creature's possessions (type 14) and a chest of odd class whose
// extra bit is set (type 9), at any depth; the postfix holds one 10-bit value
// per queued entry, in coding order (inventory slots, cursor item,
// timer-actuator links, tile chains). A record that leaves the stream takes
// its entries with it, and one that comes in gets an entry of value 0 for
// each it queues, so that the written save reads back as it stands. When the
// postfix does not line up with what the stream's chains queue (a stream
// edited by hand), it is left alone: the re-encode reports the mismatch.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "saves/checkcode.h"
#include "saves/records/record_stream.h"

namespace vek_saves {

// Removes record `index` of `list`, a chain of `stream`, and answers it.
CheckcodeRecord take_record(RecordStream& stream, std::vector<CheckcodeRecord>& list, std::size_t index);

// Appends `record` to `list`, a chain of `stream`, and answers its index.
std::size_t put_record(RecordStream& stream, std::vector<CheckcodeRecord>& list, CheckcodeRecord record);

// Puts `now` in place of `slot`, an inventory slot or the cursor item of `stream`.
void replace_record(RecordStream& stream, std::optional<CheckcodeRecord>& slot,
                    std::optional<CheckcodeRecord> now);

} // namespace vek_saves
