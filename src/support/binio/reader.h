// A bounds-checked reader over a byte view with an explicit byte order per
// read. Every read either succeeds and advances, or fails with a ReadError and
// leaves the position where it was; reading a whole record restores the
// position to the record's start when any field fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/binio/endian.h"
#include "support/binio/load.h"
#include "support/binio/read_error.h"
#include "support/binio/record.h"
#include "support/checked.h"
#include "support/result.h"

namespace vek_binio {

template <class T> using ReadResult = vek::Result<T, ReadError>;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data, std::size_t pos = 0) : data_(data), pos_(pos) {}

    std::span<const std::uint8_t> data() const { return data_; }
    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return pos_; }
    // Positions beyond the end are allowed; the next read then fails.
    void seek(std::size_t pos) { pos_ = pos; }
    std::size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }

    // Reads one integer of type T (any width up to 64 bits) in byte order `e`.
    template <std::integral T> ReadResult<T> integer(Endian e) {
        if (remaining() < sizeof(T)) return vek::unexpected(ReadError::eof());
        const T v = load_integer<T>(data_.data() + pos_, e);
        pos_ += sizeof(T);
        return v;
    }

    ReadResult<std::uint8_t> u8() { return integer<std::uint8_t>(Endian::Little); }
    ReadResult<std::uint16_t> u16(Endian e) { return integer<std::uint16_t>(e); }
    ReadResult<std::uint32_t> u32(Endian e) { return integer<std::uint32_t>(e); }

    // A view of the next n bytes.
    ReadResult<std::span<const std::uint8_t>> view(std::size_t n) {
        if (remaining() < n) return vek::unexpected(ReadError::eof());
        auto out = data_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

    // Checks that the next bytes equal `expected`; a mismatch is a bad-magic error.
    ReadResult<void> magic(std::span<const std::uint8_t> expected);

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_;
};

template <class T> ReadResult<T> read_value(Reader& r, Endian e);

namespace detail {

template <class Rec> struct ReadVisitor {
    Reader& reader;
    Endian endian;
    std::optional<ReadError> error;

    template <class F> void operator()(std::string_view name, F& field) {
        if (error) return;
        auto got = read_value<F>(reader, endian);
        if (!got) {
            error.emplace(std::move(got).error());
            error->add_context(name, Rec::record_name);
            return;
        }
        field = std::move(*got);
    }
};

// Decodes one value from `p` onward, advancing `p`: the fast path of
// read_array once it has checked that every item's bytes are there.
template <class T> T decode_unchecked(const std::uint8_t*& p, Endian e) {
    if constexpr (std::is_integral_v<T>) {
        const T v = load_integer<T>(p, e);
        p += sizeof(T);
        return v;
    } else if constexpr (is_std_array<T>::value) {
        T out{};
        for (auto& item : out)
            item = decode_unchecked<typename T::value_type>(p, e);
        return out;
    } else {
        T out{};
        const Endian own = effective_endian<T>(e);
        T::fields(out, [&](std::string_view, auto& field) {
            field = decode_unchecked<std::remove_reference_t<decltype(field)>>(p, own);
        });
        return out;
    }
}

} // namespace detail

// Reads a record field by field; on failure the position returns to the
// record's start and the error names the field that did not fit.
template <Record T> ReadResult<T> read_record(Reader& r, Endian e) {
    const std::size_t start = r.position();
    T out{};
    detail::ReadVisitor<T> v{r, effective_endian<T>(e), std::nullopt};
    T::fields(out, v);
    if (v.error) {
        r.seek(start);
        return vek::unexpected(std::move(*v.error));
    }
    return out;
}

// Reads one field value: an integer, a fixed-size array or a record.
template <class T> ReadResult<T> read_value(Reader& r, Endian e) {
    if constexpr (std::is_integral_v<T>) {
        return r.integer<T>(e);
    } else if constexpr (is_std_array<T>::value) {
        const std::size_t start = r.position();
        T out{};
        for (auto& item : out) {
            auto got = read_value<typename T::value_type>(r, e);
            if (!got) {
                r.seek(start);
                return vek::unexpected(std::move(got).error());
            }
            item = std::move(*got);
        }
        return out;
    } else {
        return read_record<T>(r, e);
    }
}

// Reads a record from the start of `bytes`; bytes behind it are not read.
template <Record T> ReadResult<T> parse_record(std::span<const std::uint8_t> bytes, Endian e) {
    Reader r(bytes);
    return read_record<T>(r, e);
}

// Reads `count` consecutive values. The count is checked against the bytes
// left before anything is reserved, so a huge count cannot exhaust memory.
template <class T> ReadResult<std::vector<T>> read_array(Reader& r, std::size_t count, Endian e) {
    const std::size_t start = r.position();
    constexpr std::size_t item = encoded_size<T>();
    if (item != 0) {
        auto need = vek::checked_mul(count, item);
        if (need && *need <= r.remaining()) {
            // Every item is there: no field can fail, so none is checked.
            std::vector<T> out;
            out.reserve(count);
            // A reader may stand past its end when no item is read at all.
            const std::uint8_t* p = r.data().data() + std::min(start, r.size());
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(detail::decode_unchecked<T>(p, e));
            r.seek(start + *need);
            return out;
        }
        // Read what is there so the error names the field that ran out.
        count = std::min(count, r.remaining() / item + 1);
    }
    std::vector<T> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto got = read_value<T>(r, e);
        if (!got) {
            r.seek(start);
            return vek::unexpected(std::move(got).error());
        }
        out.push_back(std::move(*got));
    }
    return out;
}

} // namespace vek_binio
