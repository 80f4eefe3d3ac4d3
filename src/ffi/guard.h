// The failure guard: every converter export runs inside it, and any exception
// (a broken invariant, an allocation failure, anything) becomes the one
// internal-failure text. Nothing crosses the C boundary.
#pragma once

#include <cstdint>
#include <span>

#include "ffi/buffer.h"

namespace vek_ffi {

inline constexpr std::string_view panic_text = "panic: internal error while processing input";

// A NULL pointer is the empty input, whatever the length says.
inline std::span<const std::uint8_t> input(const std::uint8_t* data, std::size_t len) {
    if (data == nullptr) return {};
    return {data, len};
}

template <class Body> VekBuffer guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return err(panic_text);
    }
}

} // namespace vek_ffi
