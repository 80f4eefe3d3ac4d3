// Record-to-bytes helpers: one fixed-layout record (or a list of them) into a
// fresh byte vector, in the record's own or a given byte order.
#pragma once

#include <cstdint>
#include <vector>

#include "support/binio/record.h"
#include "support/binio/writer.h"

namespace vek_binio {

// Writes `value` in byte order `e` (a record that fixes its own order keeps it).
template <class T> std::vector<std::uint8_t> to_bytes_with_endian(const T& value, Endian e) {
    std::vector<std::uint8_t> out;
    if constexpr (!std::is_integral_v<T> && !is_std_array<T>::value) out.reserve(encoded_size<T>());
    Writer w(out);
    write_value(w, value, e);
    return out;
}

template <class T> std::vector<std::uint8_t> to_bytes_with_endian(const std::vector<T>& list, Endian e) {
    std::vector<std::uint8_t> out;
    Writer w(out);
    for (const auto& item : list)
        write_value(w, item, e);
    return out;
}

// Writes `value` with little-endian requested: records that fix their own
// byte order override it, and single bytes do not depend on it.
template <class T> std::vector<std::uint8_t> to_bytes(const T& value) {
    return to_bytes_with_endian(value, Endian::Little);
}

} // namespace vek_binio
