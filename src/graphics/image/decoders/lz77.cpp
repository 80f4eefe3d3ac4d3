// The 8-bit LZ77 code of the PC family: a flag byte describes the next eight
// items, least significant bit first; a set bit is a literal byte, a clear
// one a back-reference of two bytes b0, b1 with
//   distance = b1 << (8 - s) | b0 >> s,   length = (b0 & (2^s - 1)) + 3.
#include <algorithm>

#include "graphics/image/decoders.h"
#include "support/internal_failure.h"

namespace vek_graphics::image::decoders {

ImageResult<Bytes> decode_lz77(std::span<const std::uint8_t> stream, std::size_t expected, unsigned split) {
    vek::ensure(split == 4 || split == 5, "LZ77 split must be 4 or 5");
    const unsigned length_mask = (1u << split) - 1;
    // At most 34 bytes come from two stream bytes. Decoding runs to the end of the stream, but only the first
    // `expected` bytes can be the result: beyond them the output is only counted (a stream that goes on is a
    // PixelCount failure), so a long stream cannot make a large allocation.
    Bytes out;
    out.reserve(std::min(expected, stream.size() * 18));
    std::uint64_t produced = 0;
    auto emit = [&](std::uint8_t byte) {
        if (produced < expected) out.push_back(byte);
        ++produced;
    };

    std::size_t at = 0;
    while (at < stream.size()) {
        const std::uint8_t flags = stream[at++];
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((flags >> bit & 1) != 0) {
                if (at >= stream.size()) break;
                emit(stream[at++]);
                continue;
            }
            if (stream.size() - at < 2) {
                at = stream.size();
                break;
            }
            const unsigned b0 = stream[at];
            const unsigned b1 = stream[at + 1];
            at += 2;
            const std::uint32_t distance = b1 << (8 - split) | b0 >> split;
            const unsigned length = (b0 & length_mask) + 3;
            if (distance == 0 || distance > produced)
                return vek::unexpected(ImageError::lz77_distance(distance, produced));
            for (unsigned i = 0; i < length; ++i) {
                // While the output is stored, the byte `distance` back is in it.
                emit(produced < expected ? out[static_cast<std::size_t>(produced - distance)] : 0);
            }
        }
    }
    if (produced != expected) return vek::unexpected(ImageError::pixel_count(produced, expected));
    return out;
}

} // namespace vek_graphics::image::decoders
