// Any bytes into base64 decoding, Shift_JIS and lossy UTF-8 decoding: the
// decoders never crash, a decoded base64 text is the encoder's own, and the
// text decoders always give valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "support/base64.h"
#include "support/text/sjis.h"
#include "support/text/utf8_lossy.h"
#include "support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = vek::base64::decode(text); decoded && vek::base64::encode(*decoded) != text)
        std::abort();
    if (!vek::utf8::is_valid(vek::text::decode_shift_jis(bytes))) std::abort();
    const std::string lossy = vek::text::decode_utf8_lossy(bytes);
    if (!vek::utf8::is_valid(lossy)) std::abort();
    if (vek::utf8::is_valid(bytes) && lossy != text) std::abort();
    return 0;
}
