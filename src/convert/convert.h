// One dispatch function per conversion export. Each detects how its input is
// to be read, calls one format component, serialises the result and returns it
// or a ConvertError.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/error.h"
#include "support/malloc_bytes.h"
#include "support/result.h"

namespace vek_convert {

using Input = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;
template <class T> using Result = vek::Result<T, ConvertError>;

// Dungeon files and saves.
Result<std::string> dungeon_to_json(Input data);
Result<Bytes> dungeon_from_json(Input data);
Result<std::string> dungeon_skproject_json(Input data);
Result<std::string> save_to_json(Input data);
Result<std::string> save_info_json(Input data);
Result<Bytes> save_from_json(Input data);

// Graphics archive.
Result<std::string> graphics_header_json(Input data);
Result<Bytes> graphics_decode_png(Input data, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4);

// Music, sound and resource forks.
Result<std::string> music_detect(Input data);
Result<Bytes> music_hmp_to_smf(Input data);
Result<Bytes> music_snd_to_wav(Input data);
// A WAV file that may be gigabytes long, in a block the C interface hands over as it is.
Result<vek::MallocBytes> music_render_mod_wav(Input data);
Result<std::string> resfork_list_json(Input data);
Result<Bytes> resfork_extract(Input data, std::uint32_t res_type, std::int16_t res_id);

// FTL structures.
Result<std::string> ftl_info_json(Input data);
// True when writing the parsed structure again reproduces the input exactly.
Result<bool> ftl_roundtrip_ok(Input data);

} // namespace vek_convert
