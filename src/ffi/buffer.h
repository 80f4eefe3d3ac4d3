// Building VekBuffer records from dispatch results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/error.h"
#include "support/malloc_bytes.h"
#include "support/result.h"
#include "vek.h"

namespace vek_ffi {

// A failure record: a newly allocated NUL-terminated copy of the message with
// every NUL byte replaced by a space.
VekBuffer err(std::string_view message) noexcept;

// A success record holding exactly these bytes; an empty result gets the
// non-null empty marker.
VekBuffer ok_bytes(const std::uint8_t* data, std::size_t len);

// A success record that takes over the block of `bytes` without copying it.
VekBuffer adopt_bytes(vek::MallocBytes&& bytes) noexcept;

VekBuffer from_result_bytes(const vek::Result<std::vector<std::uint8_t>, vek_convert::ConvertError>& result);
VekBuffer from_result_block(vek::Result<vek::MallocBytes, vek_convert::ConvertError>&& result);
VekBuffer from_result_string(const vek::Result<std::string, vek_convert::ConvertError>& result);

void release(VekBuffer buffer) noexcept;

} // namespace vek_ffi
