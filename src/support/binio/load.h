// Loads of one integer at a byte offset in a view, for formats read by
// position rather than as a stream of records. The checked loads answer
// std::nullopt when the integer's bytes do not all lie inside the view; the
// *_or_fail forms are for ranges the caller has already checked, where a load
// outside the view is a broken invariant reported with the caller's text.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "support/binio/endian.h"
#include "support/checked.h"
#include "support/internal_failure.h"

namespace vek_binio {

// The integer of type T in byte order `e` at `p`, whose sizeof(T) bytes the
// caller has checked are there.
template <std::integral T> T load_integer(const std::uint8_t* p, Endian e) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t shift = e == Endian::Little ? 8 * i : 8 * (sizeof(T) - 1 - i);
        v = static_cast<U>(v | static_cast<U>(static_cast<U>(p[i]) << shift));
    }
    return static_cast<T>(v);
}

// The integer of type T in byte order `e` at `offset`, or nullopt when it
// runs past the end of `bytes`.
template <std::integral T>
std::optional<T> load_at(std::span<const std::uint8_t> bytes, std::size_t offset, Endian e) {
    if (!vek::range_fits(offset, sizeof(T), bytes.size())) return std::nullopt;
    return load_integer<T>(bytes.data() + offset, e);
}

// The unsigned integer of `width` bytes (at most 4; none reads as 0) in byte
// order `e` at `offset`, or nullopt when it runs past the end of `bytes`.
inline std::optional<std::uint32_t> load_uint_at(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                 std::size_t width, Endian e) {
    vek::ensure(width <= sizeof(std::uint32_t), "binio: an integer load wider than 32 bits");
    if (!vek::range_fits(offset, width, bytes.size())) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v = v << 8 | bytes[offset + (e == Endian::Big ? i : width - 1 - i)];
    return v;
}

// load_at in a range the caller has checked: a load past the end throws
// InternalFailure with `detail`.
template <std::integral T>
T load_or_fail(std::span<const std::uint8_t> bytes, std::size_t offset, Endian e, const char* detail) {
    const std::optional<T> v = load_at<T>(bytes, offset, e);
    if (!v) vek::fail_internal(detail);
    return *v;
}

// load_uint_at in a range the caller has checked: a load past the end throws
// InternalFailure with `detail`.
inline std::uint32_t load_uint_or_fail(std::span<const std::uint8_t> bytes, std::size_t offset,
                                       std::size_t width, Endian e, const char* detail) {
    const std::optional<std::uint32_t> v = load_uint_at(bytes, offset, width, e);
    if (!v) vek::fail_internal(detail);
    return *v;
}

} // namespace vek_binio
