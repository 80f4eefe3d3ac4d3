// The fixed-layout record writer: appends fields to a byte vector in an
// explicit byte order. Writing into memory cannot fail.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "support/binio/endian.h"
#include "support/binio/record.h"

namespace vek_binio {

class Writer {
public:
    // The vector is held by reference and must outlive the Writer. position() counts any bytes it
    // already held.
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    // The value is cast to unsigned, so a negative value writes its two's-complement bytes. A
    // uint16_t 0x1234 writes 34 12 little-endian and 12 34 big-endian.
    template <std::integral T> void integer(T value, Endian e) {
        using U = std::make_unsigned_t<T>;
        const U v = static_cast<U>(value);
        std::uint8_t buf[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            const std::size_t shift = e == Endian::Little ? 8 * i : 8 * (sizeof(T) - 1 - i);
            buf[i] = static_cast<std::uint8_t>(v >> shift);
        }
        out_.insert(out_.end(), buf, buf + sizeof(T));
    }
    void bytes(std::span<const std::uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
    std::size_t position() const { return out_.size(); }

private:
    std::vector<std::uint8_t>& out_;
};

// Declared ahead because write_value and WriteVisitor call each other for nested records and
// arrays.
template <class T> void write_value(Writer& w, const T& value, Endian e);

namespace detail {
struct WriteVisitor {
    Writer& writer;
    Endian endian;
    template <class F> void operator()(std::string_view, const F& field) {
        write_value(writer, field, endian);
    }
};
} // namespace detail

// Writes a record's fields in layout order.
template <Record T> void write_record(Writer& w, const T& rec, Endian e) {
    // A record that fixes its own byte order passes that order down as the request for its fields.
    // A nested record may still replace it with its own.
    detail::WriteVisitor v{w, effective_endian<T>(e)};
    T::fields(rec, v);
}

// Dispatches the same way read_value does, so the bytes written read back in the same layout.
template <class T> void write_value(Writer& w, const T& value, Endian e) {
    if constexpr (std::is_integral_v<T>) {
        w.integer(value, e);
    } else if constexpr (is_std_array<T>::value) {
        for (const auto& item : value)
            write_value(w, item, e);
    } else {
        write_record(w, value, e);
    }
}

} // namespace vek_binio
