// Checked integer arithmetic for lengths and offsets taken from input.
// checked_* answer std::nullopt on overflow; *_or_fail treat overflow as a
// broken invariant (for sums the caller has already bounded).
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>

#include "support/internal_failure.h"

namespace vek {

template <std::integral T> constexpr std::optional<T> checked_add(T a, T b) {
    T out{};
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

template <std::integral T> constexpr std::optional<T> checked_sub(T a, T b) {
    T out{};
    if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
    return out;
}

template <std::integral T> constexpr std::optional<T> checked_mul(T a, T b) {
    T out{};
    if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
    return out;
}

template <std::integral T> constexpr T add_or_fail(T a, T b) {
    auto r = checked_add(a, b);
    if (!r) fail_internal("integer overflow in addition");
    return *r;
}

template <std::integral T> constexpr T mul_or_fail(T a, T b) {
    auto r = checked_mul(a, b);
    if (!r) fail_internal("integer overflow in multiplication");
    return *r;
}

// Converts between integer types; a value that does not fit is a broken invariant.
template <std::integral To, std::integral From> constexpr To narrow_or_fail(From v) {
    if (!std::in_range<To>(v)) fail_internal("integer does not fit its target type");
    return static_cast<To>(v);
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes,
// computed without overflow.
constexpr bool range_fits(std::size_t offset, std::size_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

} // namespace vek
