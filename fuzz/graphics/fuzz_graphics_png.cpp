// The image export with the class bytes taken from the input: bytes 0 to 2
// are cls1, cls2 and cls4, the rest is the archive. A result is a PNG file or
// an error text, never both.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vek.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const VekBuffer png = vek_graphics_decode_png(data + 3, size - 3, data[0], data[1], data[2]);
    if (png.error != nullptr) {
        if (png.data != nullptr || png.len != 0) __builtin_trap();
        (void)std::strlen(png.error);
    } else {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (png.data == nullptr || png.len < 8 || std::memcmp(png.data, signature, 8) != 0) __builtin_trap();
    }
    vek_buffer_free(png);
    const VekBuffer header = vek_graphics_header_json(data + 3, size - 3);
    if ((header.error == nullptr) == (header.data == nullptr)) __builtin_trap();
    vek_buffer_free(header);
    return 0;
}
