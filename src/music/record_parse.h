// Reading the Macintosh music records: a record from the start of a byte
// slice, its reader's error wrapped as the music component's RecordParse.
#pragma once

#include <cstdint>
#include <span>

#include "music/error.h"
#include "support/binio/reader.h"

namespace vek_music {

template <vek_binio::Record T> Result<T> parse_big_endian(std::span<const std::uint8_t> bytes) {
    auto got = vek_binio::parse_record<T>(bytes, vek_binio::Endian::Big);
    if (!got) return vek::unexpected(Error::record_parse(std::move(got).error()));
    return std::move(*got);
}

} // namespace vek_music
