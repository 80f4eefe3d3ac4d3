// Range checks and big-endian reads shared by the music readers. A reader
// checks a range with check_range (or an explicit length test) before it
// reads; a read outside the bytes is then a broken invariant, never an error
// value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "music/error.h"

namespace vek_music::parse {

using Bytes = std::span<const std::uint8_t>;

// Succeeds when [offset, offset + count) lies inside an input of `len` bytes
// (ending exactly at the end is inside); else OutOfRange {label, offset, len}.
// A sum that overflows is out of range. `label` must be a static text.
vek::Result<void, Error> check_range(std::size_t len, std::size_t offset, std::size_t count,
                                     const char* label);

// The big-endian u16 / u32 and the little-endian u32 at `offset`.
std::uint16_t read_u16(Bytes bytes, std::size_t offset);
std::uint32_t read_u32(Bytes bytes, std::size_t offset);
std::uint32_t read_u32_le(Bytes bytes, std::size_t offset);

// True when the bytes at `offset` are `magic`; false also when they run past the end.
bool has_magic(Bytes bytes, std::size_t offset, std::string_view magic);

} // namespace vek_music::parse
