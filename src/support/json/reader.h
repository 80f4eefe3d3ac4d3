// A pull reader over JSON text: one forward pass, no tree. The caller asks
// for what it expects next (a value's kind, an object's next key, an array's
// next item, a string, a number) and gets it or the error at the place where
// reading stopped, with line and column. The first error in text order wins.
//
// Rules: whitespace is space, tab, line feed and carriage return; strings are
// UTF-8 with JSON escapes (no lone surrogates); at most 127 brackets may be
// open at once, the 128th fails "recursion limit exceeded"; finish() accepts
// only whitespace after the document.
//
// Positions: an error "at" a byte reports the line and the 1-based column of
// that byte; "here" means at the last byte consumed (the end of a value that
// was read and refused).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json/error.h"
#include "support/json/swar.h"
#include "support/result.h"

namespace vek::json {

template <class T> using ReadResult = vek::Result<T, Error>;

enum class ValueKind { Object, Array, String, Number, Bool, Null };

// A JSON number as read: an integer that fits 64 bits (unsigned, or negative
// signed), or else a double (a fraction, an exponent, -0, or an integer
// beyond 64 bits).
struct Number {
    enum class Kind { Unsigned, Negative, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0; // Kind::Unsigned
    std::int64_t i = 0;  // Kind::Negative
    double f = 0;        // Kind::Float
};

class Reader {
public:
    static constexpr std::size_t max_depth = 127;

    explicit Reader(std::string_view text) : text_(text) {}

    // The kind of the next value, without consuming it.
    ReadResult<ValueKind> peek();

    // Consumes "{"; then next_key() until it answers nullopt (the "}" consumed).
    ReadResult<void> begin_object();
    // The next member's key, or nullopt at the closing brace. The view lives
    // until the next read; the member's value must be read next.
    ReadResult<std::optional<std::string_view>> next_key();

    // Closes an object after its last expected member: "}" ends it, a further
    // member is "trailing characters", a comma before "}" "trailing comma".
    ReadResult<void> end_object();

    // Consumes "["; then next_item() until it answers false (the "]" consumed).
    ReadResult<void> begin_array();
    // True when another item follows (it must be read next), false at "]".
    ReadResult<bool> next_item();
    // Closes an array after its last expected item: "]" ends it, a further
    // item is "trailing characters", a comma before "]" "trailing comma".
    ReadResult<void> end_array();

    // A string value, escapes resolved. The view lives until the next read.
    ReadResult<std::string_view> string();
    ReadResult<Number> number();
    // The next value when it is a plain unsigned integer (digits only, at
    // most 19 of them, no fraction or exponent), consumed. Anything else
    // answers nothing and is left for number() to read or report; only the
    // whitespace and the ":" before it may have been consumed.
    std::optional<std::uint64_t> plain_unsigned();
    // Inside an array just opened or after an item, appends the following
    // items to `out` for as long as each is a plain unsigned integer that
    // fits T, and stops before the first separator whose item is anything
    // else (or at the end of the array), leaving it to next_item().
    template <class T> void take_plain_items(std::vector<T>& out);
    ReadResult<bool> boolean();
    ReadResult<void> null();

    // Reads and checks one value of any kind, keeping nothing.
    ReadResult<void> skip_value();

    // Succeeds when only whitespace is left.
    ReadResult<void> finish();

    // An error at the last byte consumed.
    Error error_here(Error::Kind kind, std::string text) const;
    // An error at the next byte.
    Error error_next(Error::Kind kind, std::string text) const;
    // Consumes the next value (an object or array only by its first bracket)
    // and answers "invalid type: <what was found>, expected <expected>", or the
    // syntax error met while reading that value.
    Error invalid_type(std::string_view expected);
    // "invalid value: <number>, expected <expected>" at the end of the number just read.
    Error invalid_value(const Number& found, std::string_view expected) const;

    // Open brackets at the moment.
    std::size_t depth() const { return depth_; }
    // Bytes consumed so far.
    std::size_t position() const { return pos_; }

private:
    Error error_at(std::size_t index, Error::Kind kind, std::string text) const;
    void skip_whitespace();
    // Consumes the whitespace and ":" owed before the value at `pos_`;
    // false, with the ":" still owed, when the next byte is not a ":".
    bool take_colon();
    ReadResult<char> start_value();
    ReadResult<char> start_value_slow();
    ReadResult<std::optional<std::string_view>> next_key_slow();
    ReadResult<bool> next_item_slow();
    ReadResult<void> open(char bracket);
    ReadResult<void> close(char bracket, const char* eof_text);
    void leave_container();
    ReadResult<std::string_view> string_body();
    ReadResult<void> escape();
    ReadResult<std::uint16_t> hex_escape();
    ReadResult<void> literal(std::string_view rest);
    ReadResult<Number> float_value(std::size_t start, bool negative, std::size_t int_start,
                                   std::size_t int_end, std::int64_t exponent);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    // A key was read; its ":" is consumed before the member's value.
    bool pending_colon_ = false;
    // A container was just opened: no comma before its first entry.
    bool first_ = false;
    std::string scratch_;
};

// Describes a number the way error messages show it: "integer `5`",
// "floating point `1.5`".
std::string describe_number(const Number& n);

// ---- the fast paths of pretty-printed text ---------------------------------
// The innermost steps are forced inline: they run once per value.
#define VEK_JSON_INLINE inline __attribute__((always_inline))
// Documents are mostly indentation, separators, short keys and small
// integers. These paths take the common case inline and leave everything
// else, errors above all, to the out-of-line functions, which see the state
// as if the fast path had not run (apart from whitespace already passed).

namespace detail {

// The position of the first byte from `at` on that is not whitespace.
VEK_JSON_INLINE std::size_t skip_whitespace(const char* p, std::size_t n, std::size_t at) {
    while (at < n) {
        const char c = p[at];
        if (c == ' ' && n - at >= 8) {
            at += swar::leading_spaces(p + at);
            continue;
        }
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
        ++at;
    }
    return at;
}

// Reads a plain unsigned integer at `at` (see Reader::plain_unsigned()) into
// `value` and moves `at` past it; false, with `at` unchanged, for anything else.
VEK_JSON_INLINE bool plain_digits(const char* p, std::size_t n, std::size_t& at, std::uint64_t& value) {
    std::size_t i = at;
    if (i >= n || p[i] < '0' || p[i] > '9') return false;
    if constexpr (std::endian::native == std::endian::little) {
        // Up to seven digits and the byte after them in one word.
        if (n - i >= 8) {
            const std::uint64_t w = swar::load8(p + i);
            const std::size_t k = swar::leading_digits(w);
            if (k < 8 && (k == 1 || p[i] != '0')) {
                const char next = p[i + k];
                if (next == '.' || next == 'e' || next == 'E') return false;
                at = i + k;
                value = swar::digits_value(w, k);
                return true;
            }
        }
    }
    std::uint64_t v = 0;
    if (p[i] == '0') {
        ++i;
    } else {
        const std::size_t limit = std::min(n, i + 19);
        while (i < limit && p[i] >= '0' && p[i] <= '9')
            v = v * 10 + static_cast<std::uint64_t>(p[i++] - '0');
    }
    if (i < n) {
        const char next = p[i];
        if ((next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E') return false;
    }
    at = i;
    value = v;
    return true;
}

} // namespace detail

VEK_JSON_INLINE void Reader::skip_whitespace() {
    pos_ = detail::skip_whitespace(text_.data(), text_.size(), pos_);
}

VEK_JSON_INLINE bool Reader::take_colon() {
    if (!pending_colon_) return true;
    skip_whitespace();
    if (pos_ >= text_.size() || text_[pos_] != ':') return false;
    ++pos_;
    pending_colon_ = false;
    return true;
}

inline ReadResult<char> Reader::start_value() {
    if (take_colon()) {
        first_ = false;
        skip_whitespace();
        if (pos_ < text_.size()) return text_[pos_];
    }
    return start_value_slow();
}

VEK_JSON_INLINE std::optional<std::uint64_t> Reader::plain_unsigned() {
    if (!take_colon()) return std::nullopt;
    first_ = false;
    skip_whitespace();
    std::uint64_t value = 0;
    if (!detail::plain_digits(text_.data(), text_.size(), pos_, value)) return std::nullopt;
    return value;
}

template <class T> void Reader::take_plain_items(std::vector<T>& out) {
    // Kept in locals: the items written into `out` could otherwise alias the
    // reader's members and force them through memory on every item.
    const char* p = text_.data();
    const std::size_t n = text_.size();
    std::size_t at = pos_;
    bool first = first_;
    while (true) {
        std::size_t next = detail::skip_whitespace(p, n, at);
        if (!first) {
            if (next >= n || p[next] != ',') break;
            next = detail::skip_whitespace(p, n, next + 1);
        }
        std::uint64_t value = 0;
        if (!detail::plain_digits(p, n, next, value) || !std::in_range<T>(value)) break;
        // Lists of a handful of items are common: start with room for them.
        if (out.capacity() == 0) out.reserve(16);
        out.push_back(static_cast<T>(value));
        at = next;
        first = false;
    }
    pos_ = at;
    first_ = first;
}

VEK_JSON_INLINE ReadResult<std::optional<std::string_view>> Reader::next_key() {
    // The common case: a comma (none before the first key), then a key of
    // printable ASCII without escapes.
    skip_whitespace();
    const std::size_t before = pos_;
    const char* p = text_.data();
    const std::size_t n = text_.size();
    if (!first_) {
        if (pos_ >= n || p[pos_] != ',') return next_key_slow();
        ++pos_;
        skip_whitespace();
    }
    if (pos_ < n && p[pos_] == '"') {
        const std::size_t start = pos_ + 1;
        std::size_t at = start;
        while (n - at >= 8) {
            const std::uint64_t marks = swar::care_marks(swar::load8(p + at));
            if (marks != 0) {
                at += swar::bytes_before_mark(marks);
                break;
            }
            at += 8;
        }
        while (at < n) {
            const auto b = static_cast<unsigned char>(p[at]);
            if (b == '"' || b < 0x20 || b >= 0x80 || b == '\\') break;
            ++at;
        }
        if (at < n && p[at] == '"') {
            first_ = false;
            pos_ = at + 1;
            pending_colon_ = true;
            return std::optional<std::string_view>(text_.substr(start, at - start));
        }
    }
    pos_ = before;
    return next_key_slow();
}

inline ReadResult<bool> Reader::next_item() {
    // The common case: a comma, then an item.
    if (!first_) {
        skip_whitespace();
        const std::size_t comma = pos_;
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            skip_whitespace();
            if (pos_ < text_.size() && text_[pos_] != ']') return true;
            pos_ = comma;
        }
    }
    return next_item_slow();
}

#undef VEK_JSON_INLINE

} // namespace vek::json
