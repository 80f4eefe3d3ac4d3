// The byte-order transcoders: a save's raw sections and object records turned
// from one release's byte order into the other's, each value by the layout
// that defines it. Word arrays swap every byte pair; map descriptors and
// object records are read as records in the source order and written again
// in the target order, so that single-byte fields stay in place. Every
// transcoder takes the source's and the target's big-endian flags; when they
// are equal the input comes back unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "saves/checkcode.h"
#include "saves/convert/error.h"
#include "saves/records/raw_record_arrays.h"
#include "saves/records/record_stream.h"
#include "support/result.h"

namespace vek_saves::convert {

using Bytes = std::vector<std::uint8_t>;
// A transcoder's failure text; convert_save wraps it in ConvertError::Message.
template <class T> using TextResult = vek::Result<T, std::string>;

// Every byte pair swapped (a final odd byte copied) when the flags differ.
Bytes transcode_u16_array(std::span<const std::uint8_t> bytes, bool from_big, bool to_big);

// Every whole 16-byte map descriptor read and written again; the bytes after
// the last whole one are dropped. Fails with "Map: {}".
TextResult<Bytes> transcode_map_table(std::span<const std::uint8_t> bytes, bool from_big, bool to_big);

// One record of category `rec_type`; a copy when the type has no record or
// the bytes are not its size. Fails with "ck record: {}".
TextResult<Bytes> transcode_one_record(std::uint8_t rec_type, std::span<const std::uint8_t> bytes,
                                       bool from_big, bool to_big);

// The record's body and, depth first, those of its sub-records, in place.
// Records handled before a failure stay changed.
ConvertResult<void> transcode_ck_record(CheckcodeRecord& record, bool from_big, bool to_big);

// The 16 arrays, each cut into whole records of its category (the bytes
// after the last one dropped); 11 to 13 copied. Fails with "record(size {}): {}".
TextResult<RawRecordArrays> transcode_record_arrays(const RawRecordArrays& arrays, bool from_big,
                                                    bool to_big);

// The record bytes of the stream's objects, in place: the inventory slots,
// the cursor item, each tile's appended records and fixed-record bodies, and
// the timer links' records. The first failure ends the walk.
ConvertResult<void> transcode_record_stream_objects(RecordStream& stream, bool from_big, bool to_big);

} // namespace vek_saves::convert
