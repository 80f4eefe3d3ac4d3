// How a fixed-layout record declares itself to the reader and writer:
//
//   struct Door {
//       std::uint16_t next_oid = 0;
//       std::uint16_t attributes = 0;
//       static constexpr std::string_view record_name = "Door";
//       template <class Self, class Visit>
//       static constexpr void fields(Self& self, Visit&& visit) {
//           visit("next_oid", self.next_oid);
//           visit("attributes", self.attributes);
//       }
//   };
//
// `fields` is constexpr so that a record's encoded size is a constant.
// Fields are unsigned or signed integers, std::array of fields, or nested
// records, visited in layout order. A record whose byte order is fixed by its
// format declares `static constexpr vek_binio::Endian fixed_endian`, which
// overrides the order requested by the caller.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "support/binio/endian.h"

namespace vek_binio {

template <class T>
concept Record = requires {
    { T::record_name } -> std::convertible_to<std::string_view>;
};

template <class T>
concept FixedEndianRecord = Record<T> && requires {
    { T::fixed_endian } -> std::convertible_to<Endian>;
};

template <class T> struct is_std_array : std::false_type {};
template <class U, std::size_t N> struct is_std_array<std::array<U, N>> : std::true_type {};

// The order in which a record's fields are read or written: its own if it
// fixes one, else the caller's.
template <Record T> constexpr Endian effective_endian(Endian requested) {
    if constexpr (FixedEndianRecord<T>) {
        return T::fixed_endian;
    } else {
        return requested;
    }
}

// The encoded size of a field type in bytes.
template <class T> constexpr std::size_t encoded_size();

namespace detail {
struct SizeVisitor {
    std::size_t total = 0;
    template <class F> constexpr void operator()(std::string_view, const F&) { total += encoded_size<F>(); }
};
} // namespace detail

template <class T> constexpr std::size_t encoded_size() {
    if constexpr (std::is_integral_v<T>) {
        return sizeof(T);
    } else if constexpr (is_std_array<T>::value) {
        return std::tuple_size_v<T> * encoded_size<typename T::value_type>();
    } else {
        static_assert(Record<T>, "field type must be an integer, std::array or record");
        detail::SizeVisitor v;
        const T probe{};
        T::fields(probe, v);
        return v.total;
    }
}

} // namespace vek_binio
