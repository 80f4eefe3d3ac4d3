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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json/error.h"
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
    ReadResult<char> start_value();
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

} // namespace vek::json
