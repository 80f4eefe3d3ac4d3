// The rendered module as a 16-bit stereo WAV file, and the conversion of a
// rendered float sample into a 16-bit one.
#pragma once

#include <cstdint>

#include "convert/convert.h"

namespace vek_convert {

// x limited to -1.0 to 1.0, multiplied by 32767 and rounded to the nearest
// integer, halves away from zero: -32767 to 32767. The product is taken in
// single precision, the precision of the rendered samples.
std::int16_t float_to_pcm16(float x);

namespace detail {
// music_render_mod_wav with another frame limit, so tests can reach it: a
// song longer than frame_limit frames is refused as the renderer's TooLong.
Result<vek::MallocBytes> render_mod_wav(Input data, std::uint64_t frame_limit);
} // namespace detail

} // namespace vek_convert
