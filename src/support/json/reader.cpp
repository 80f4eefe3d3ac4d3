/*
 * Implements the out-of-line half of the JSON pull reader: value starts, brackets, strings with
 * escapes, numbers, literals, skipping and error building. Each value read (peek, begin_object,
 * begin_array, string, number, boolean, null) starts with start_value(), which settles a ":" owed
 * after a key and skips whitespace before looking at the value's first byte. This lets a key and
 * its value be read by separate calls. open() raises depth_ and sets first_; next_key_slow,
 * next_item_slow and close lower depth_ through leave_container(), so each container must be
 * opened and closed through them. Errors get their line and column from a byte offset in error_at,
 * and type errors read the refused scalar so the message can name it.
 */
#include "support/json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "support/internal_failure.h"
#include "support/text/quote.h"
#include "support/text/utf8_lossy.h"

namespace vek::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Answers 0 to 15 for a hexadecimal digit in either case and -1 for any other byte, which
// hex_escape() reports as an invalid escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A double in plain decimal notation from its shortest round-trip digits,
// always with a decimal point: 1e20 is "100000000000000000000.0", 2^64 is
// "18446744073709552000.0", -0 is "-0.0".
std::string plain_decimal(double value) {
    // The shortest scientific form of a finite double, such as -2.2250738585072014e-308, is at
    // most 24 characters, well within the buffer.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e_at = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_at);
    int exponent = 0;
    // from_chars accepts no '+' sign, so a '+' after the 'e' is skipped while a '-' is left for it
    // to read: "1.5e+00" gives 0 and "1e-03" gives -3.
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    // The mantissa's digits without the point; the exponent then says how many of them stand
    // before the decimal point.
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    // With exponent e there are e+1 integer digits: "1.5e+00" splits into "1.5", and "1e+20" pads
    // its one digit with twenty zeros, giving "100000000000000000000.0".
    if (exponent >= 0) {
        const auto int_len = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= int_len) {
            out += digits;
            out.append(int_len - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, int_len);
            out.push_back('.');
            out += digits.substr(int_len);
        }
    } else {
        // A negative exponent e puts -e-1 zeros after "0.", so "1e-03" becomes "0.001".
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

} // namespace

std::string describe_number(const Number& n) {
    // Integers print as read; a float leaves the switch and prints through plain_decimal, so 1e20
    // shows as floating point `100000000000000000000.0`.
    switch (n.kind) {
    case Number::Kind::Unsigned:
        return fmt::format("integer `{}`", n.u);
    case Number::Kind::Negative:
        return fmt::format("integer `{}`", n.i);
    case Number::Kind::Float:
        break;
    }
    return fmt::format("floating point `{}`", plain_decimal(n.f));
}

Error Reader::error_at(std::size_t index, Error::Kind kind, std::string text) const {
    // The index is clamped to the text, so error_next at the end of the input still reports a
    // position inside it.
    index = std::min(index, text_.size());
    const std::string_view before = text_.substr(0, index);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t column = last_newline == std::string_view::npos ? index : index - last_newline - 1;
    return Error(kind, std::move(text), line, column);
}

Error Reader::error_here(Error::Kind kind, std::string text) const {
    // pos_ is one past the last byte consumed, so the report names that byte.
    return error_at(pos_, kind, std::move(text));
}

Error Reader::error_next(Error::Kind kind, std::string text) const {
    // Passing pos_+1 makes the reported column that of the unconsumed byte at pos_.
    return error_at(pos_ + 1, kind, std::move(text));
}

// Consumes the ":" owed after a key and the whitespace before the next
// value, and answers the value's first byte.
ReadResult<char> Reader::start_value_slow() {
    // Reached when the inline start_value() found no ":" or no text; the colon is owed once per
    // key, set by next_key() and cleared here or in take_colon().
    if (pending_colon_) {
        pending_colon_ = false;
        skip_whitespace();
        if (pos_ >= text_.size())
            return unexpected(error_next(Error::Kind::Eof, "EOF while parsing an object"));
        if (text_[pos_] != ':') return unexpected(error_next(Error::Kind::Syntax, "expected `:`"));
        ++pos_;
    }
    // A value is being read, so the enclosing container's next entry will need a comma.
    first_ = false;
    skip_whitespace();
    if (pos_ >= text_.size()) return unexpected(error_next(Error::Kind::Eof, "EOF while parsing a value"));
    return text_[pos_];
}

ReadResult<ValueKind> Reader::peek() {
    auto c = start_value();
    if (!c) return unexpected(std::move(c).error());
    // Only the first byte decides the kind; a "t" followed by other letters is refused later by
    // literal(), not here.
    switch (*c) {
    case '{':
        return ValueKind::Object;
    case '[':
        return ValueKind::Array;
    case '"':
        return ValueKind::String;
    case 't':
    case 'f':
        return ValueKind::Bool;
    case 'n':
        return ValueKind::Null;
    default:
        if (*c == '-' || is_digit(*c)) return ValueKind::Number;
        // Any other byte, such as '+' or '.', starts no value; the error points at that byte.
        return unexpected(error_next(Error::Kind::Syntax, "expected value"));
    }
}

ReadResult<void> Reader::open(char bracket) {
    auto c = start_value();
    if (!c) return unexpected(std::move(c).error());
    // The type is checked before the depth, so a wrong value reports its type even at the limit;
    // invalid_type() reads the value to name it.
    if (*c != bracket) return unexpected(invalid_type(bracket == '{' ? "a map" : "a sequence"));
    // With 127 brackets open the 128th fails here, before depth_ or pos_ changes.
    if (depth_ >= max_depth)
        return unexpected(error_next(Error::Kind::RecursionLimit, "recursion limit exceeded"));
    ++depth_;
    ++pos_;
    // Tells next_key(), next_item() and close() that no comma comes before the container's first
    // entry.
    first_ = true;
    return {};
}

// Closing a container that was never opened is a caller's broken invariant.
void Reader::leave_container() {
    ensure(depth_ > 0, "json reader: a closing bracket read outside any container");
    --depth_;
}

ReadResult<void> Reader::begin_object() { return open('{'); }
ReadResult<void> Reader::begin_array() { return open('['); }

ReadResult<std::optional<std::string_view>> Reader::next_key_slow() {
    // first_ is read once and cleared, so every later call in the same container expects a comma.
    const bool first = first_;
    first_ = false;
    skip_whitespace();
    if (pos_ >= text_.size()) return unexpected(error_next(Error::Kind::Eof, "EOF while parsing an object"));
    char c = text_[pos_];
    // A closing brace ends the object whether it follows "{" or a member; leaving the container
    // keeps depth_ in step.
    if (c == '}') {
        ++pos_;
        leave_container();
        return std::optional<std::string_view>();
    }
    if (!first) {
        if (c != ',') return unexpected(error_next(Error::Kind::Syntax, "expected `,` or `}`"));
        ++pos_;
        skip_whitespace();
        if (pos_ >= text_.size())
            return unexpected(error_next(Error::Kind::Eof, "EOF while parsing a value"));
        c = text_[pos_];
    }
    // A brace here can only follow a comma, since the first-entry case returned above.
    if (c == '}') return unexpected(error_next(Error::Kind::TrailingComma, "trailing comma"));
    if (c != '"') return unexpected(error_next(Error::Kind::Syntax, "key must be a string"));
    ++pos_;
    // A key with escapes lives in scratch_, which is why the view lasts only until the next read.
    auto key = string_body();
    if (!key) return unexpected(std::move(key).error());
    // The ":" is not read now; start_value() or take_colon() consumes it before the member's
    // value.
    pending_colon_ = true;
    return std::optional<std::string_view>(*key);
}

ReadResult<bool> Reader::next_item_slow() {
    const bool first = first_;
    first_ = false;
    skip_whitespace();
    if (pos_ >= text_.size()) return unexpected(error_next(Error::Kind::Eof, "EOF while parsing a list"));
    char c = text_[pos_];
    if (c == ']') {
        ++pos_;
        leave_container();
        return false;
    }
    if (!first) {
        if (c != ',') return unexpected(error_next(Error::Kind::Syntax, "expected `,` or `]`"));
        ++pos_;
        skip_whitespace();
        if (pos_ >= text_.size())
            return unexpected(error_next(Error::Kind::Eof, "EOF while parsing a value"));
        c = text_[pos_];
    }
    if (c == ']') return unexpected(error_next(Error::Kind::TrailingComma, "trailing comma"));
    // The item itself is left unread at pos_; the caller must read it next.
    return true;
}

ReadResult<void> Reader::end_array() { return close(']', "EOF while parsing a list"); }
ReadResult<void> Reader::end_object() { return close('}', "EOF while parsing an object"); }

// first_ is cleared because only the closing bracket, not a first entry, may come next.
ReadResult<void> Reader::close(char bracket, const char* eof_text) {
    first_ = false;
    skip_whitespace();
    if (pos_ >= text_.size()) return unexpected(error_next(Error::Kind::Eof, eof_text));
    const char c = text_[pos_];
    if (c == bracket) {
        ++pos_;
        leave_container();
        return {};
    }
    // A comma then the bracket is a trailing comma; a comma then anything else, or any other byte,
    // is a surplus entry: "[1,2]" closed after one item is trailing characters.
    if (c == ',') {
        ++pos_;
        skip_whitespace();
        if (pos_ < text_.size() && text_[pos_] == bracket) {
            return unexpected(error_next(Error::Kind::TrailingComma, "trailing comma"));
        }
    }
    return unexpected(error_next(Error::Kind::TrailingCharacters, "trailing characters"));
}

ReadResult<std::string_view> Reader::string() {
    auto c = start_value();
    if (!c) return unexpected(std::move(c).error());
    if (*c != '"') return unexpected(invalid_type("a string"));
    ++pos_;
    return string_body();
}

// Reads the rest of a string after its opening quote. Text without escapes
// is answered as a view of the input; otherwise the scratch buffer holds it.
ReadResult<std::string_view> Reader::string_body() {
    // start is the first byte of the contents, used for the view when no escape occurs.
    const std::size_t start = pos_;
    bool escaped = false;
    // Cleared for each string, so a view from an earlier escaped string or key is no longer valid.
    scratch_.clear();
    // run is the start of the unescaped stretch not yet copied into scratch_; it moves past each
    // escape.
    std::size_t run = pos_;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    const std::size_t n = text_.size();
    while (true) {
        // Plain text, eight bytes at a time, up to the first byte that needs a look.
        while (n - pos_ >= 8) {
            // A nonzero mark word stops the scan at the first marked byte, which the checks below
            // then inspect.
            const std::uint64_t marks = swar::care_marks(swar::load8(text_.data() + pos_));
            if (marks != 0) {
                pos_ += swar::bytes_before_mark(marks);
                break;
            }
            pos_ += 8;
        }
        // Running out of text inside a string is reported at the last byte.
        if (pos_ >= n) return unexpected(error_here(Error::Kind::Eof, "EOF while parsing a string"));
        const std::uint8_t b = bytes[pos_];
        if (b == '"') {
            std::string_view out;
            // After any escape the tail since the last escape joins scratch_ and the result is
            // scratch_; otherwise it is a view of the input itself.
            if (escaped) {
                scratch_.append(text_.data() + run, pos_ - run);
                out = scratch_;
            } else {
                out = text_.substr(start, pos_ - start);
            }
            ++pos_;
            return out;
        }
        if (b == '\\') {
            // Plain bytes since the last escape go into scratch_ before escape() appends the
            // decoded character.
            scratch_.append(text_.data() + run, pos_ - run);
            escaped = true;
            ++pos_;
            auto e = escape();
            if (!e) return unexpected(std::move(e).error());
            run = pos_;
        } else if (b < 0x20) {
            // The control byte is consumed so that error_here points at it.
            ++pos_;
            return unexpected(error_here(Error::Kind::Syntax,
                                         "control character (\\u0000-\\u001F) found while parsing a string"));
        } else if (b < 0x80) {
            // Printable ASCII other than the quote and backslash takes one byte, then the outer
            // loop returns to the eight-byte scan.
            ++pos_;
        } else {
            // A non-ASCII lead byte advances by its whole UTF-8 sequence; 0 means malformed,
            // reported at the lead byte without consuming it.
            const std::size_t len = text::utf8_sequence_length({bytes + pos_, n - pos_});
            if (len == 0) return unexpected(error_next(Error::Kind::Syntax, "invalid unicode code point"));
            pos_ += len;
        }
    }
}

// Reads four hexadecimal digits of a \u escape.
ReadResult<std::uint16_t> Reader::hex_escape() {
    // With fewer than four bytes left, pos_ moves to the end so the Eof error points at the last
    // byte.
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return unexpected(error_here(Error::Kind::Eof, "EOF while parsing a string"));
    }
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
        const int h = hex_value(text_[pos_]);
        // Each digit is consumed before it is checked, so a bad digit is the byte reported.
        ++pos_;
        if (h < 0) return unexpected(error_here(Error::Kind::Syntax, "invalid escape"));
        // Most significant digit first: "00e9" gives 0xE9.
        value = value * 16 + static_cast<unsigned>(h);
    }
    return static_cast<std::uint16_t>(value);
}

// Reads one escape after its backslash into the scratch buffer.
ReadResult<void> Reader::escape() {
    if (pos_ >= text_.size()) return unexpected(error_here(Error::Kind::Eof, "EOF while parsing a string"));
    // The byte after the backslash is consumed here; each single-character escape appends its byte
    // and returns.
    const char c = text_[pos_++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
        scratch_.push_back(c);
        return {};
    case 'b':
        scratch_.push_back('\b');
        return {};
    case 'f':
        scratch_.push_back('\f');
        return {};
    case 'n':
        scratch_.push_back('\n');
        return {};
    case 'r':
        scratch_.push_back('\r');
        return {};
    case 't':
        scratch_.push_back('\t');
        return {};
    case 'u':
        break;
    default:
        return unexpected(error_here(Error::Kind::Syntax, "invalid escape"));
    }
    auto unit = hex_escape();
    if (!unit) return unexpected(std::move(unit).error());
    char32_t cp = *unit;
    // A trailing surrogate (DC00 to DFFF) cannot start a pair and is refused.
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        return unexpected(error_here(Error::Kind::Syntax, "lone leading surrogate in hex escape"));
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A leading surrogate must be followed by the escape of a trailing one.
        for (const char expected : {'\\', 'u'}) {
            if (pos_ >= text_.size())
                return unexpected(error_here(Error::Kind::Eof, "EOF while parsing a string"));
            if (text_[pos_++] != expected) {
                return unexpected(error_here(Error::Kind::Syntax, "unexpected end of hex escape"));
            }
        }
        auto low = hex_escape();
        if (!low) return unexpected(std::move(low).error());
        if (*low < 0xDC00 || *low > 0xDFFF) {
            return unexpected(error_here(Error::Kind::Syntax, "lone leading surrogate in hex escape"));
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00u);
    }
    text::append_utf8(scratch_, cp);
    return {};
}

ReadResult<Number> Reader::number() {
    auto c = start_value();
    if (!c) return unexpected(std::move(c).error());
    if (*c != '-' && !is_digit(*c)) return unexpected(invalid_type("a number"));
    // start includes the minus sign, so float_value can hand the whole number text to from_chars.
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    const bool negative = *c == '-';
    if (negative) ++pos_;
    if (pos_ >= n) return unexpected(error_here(Error::Kind::Eof, "EOF while parsing a value"));
    const std::size_t int_start = pos_;
    std::uint64_t significand = 0;
    bool overflow = false;
    const char first = text_[pos_++];
    // A leading zero cannot be followed by another digit: "01" fails at the 1.
    if (first == '0') {
        if (pos_ < n && is_digit(text_[pos_]))
            return unexpected(error_next(Error::Kind::Syntax, "invalid number"));
    } else if (is_digit(first)) {
        significand = static_cast<std::uint64_t>(first - '0');
        while (pos_ < n && is_digit(text_[pos_])) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            // significand*10+digit exceeds 2^64-1 exactly when significand > (2^64-1-digit)/10;
            // the wrapped value is then unused, since overflow makes the number a float.
            if (significand > (UINT64_MAX - digit) / 10) overflow = true;
            significand = significand * 10 + digit;
            ++pos_;
        }
    } else {
        // A "-" followed by a non-digit: that byte was consumed above, so it is the one reported.
        return unexpected(error_here(Error::Kind::Syntax, "invalid number"));
    }
    // int_start to int_end spans the integer digits, which float_value uses to size an
    // out-of-range number.
    const std::size_t int_end = pos_;
    bool is_float = overflow;
    // Digits required after "." and after "e" with its sign.
    auto require_digits = [&]() -> ReadResult<void> {
        if (pos_ >= n) return unexpected(error_next(Error::Kind::Eof, "EOF while parsing a value"));
        if (!is_digit(text_[pos_])) return unexpected(error_next(Error::Kind::Syntax, "invalid number"));
        return {};
    };
    // A fraction needs at least one digit, so "1." and "1.e5" are errors.
    if (pos_ < n && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        if (auto r = require_digits(); !r) return unexpected(std::move(r).error());
        while (pos_ < n && is_digit(text_[pos_]))
            ++pos_;
    }
    std::int64_t exponent = 0;
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        bool exp_negative = false;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) exp_negative = text_[pos_++] == '-';
        if (auto r = require_digits(); !r) return unexpected(std::move(r).error());
        while (pos_ < n && is_digit(text_[pos_])) {
            // Clamped: only the sign of the decimal magnitude matters beyond this.
            exponent = std::min<std::int64_t>(exponent * 10 + (text_[pos_] - '0'), 1'000'000'000);
            ++pos_;
        }
        if (exp_negative) exponent = -exponent;
    }
    // Without fraction or exponent, any non-negative integer up to 2^64-1 is Unsigned.
    if (!is_float) {
        Number out;
        if (!negative) {
            out.kind = Number::Kind::Unsigned;
            out.u = significand;
            return out;
        }
        // -0 and integers below the signed 64-bit range are read as doubles.
        if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            out.kind = Number::Kind::Negative;
            // 0 - significand wraps in unsigned arithmetic; for 2^63 the result converts to
            // INT64_MIN, so -9223372036854775808 stays an integer.
            out.i = static_cast<std::int64_t>(0 - significand);
            return out;
        }
    }
    // Reached for fractions, exponents, -0, overflowed integers and negatives below INT64_MIN.
    return float_value(start, negative, int_start, int_end, exponent);
}

// Converts the number text [start, pos_) to a double. A magnitude too large
// for a double is "number out of range"; one too small becomes zero.
ReadResult<Number> Reader::float_value(std::size_t start, bool negative, std::size_t int_start,
                                       std::size_t int_end, std::int64_t exponent) {
    Number out;
    out.kind = Number::Kind::Float;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // from_chars reads the same text that passed the grammar checks above, sign included.
    const auto res = std::from_chars(first, last, out.f);
    if (res.ec == std::errc::result_out_of_range) {
        // The decimal magnitude: the place of the first non-zero digit plus the exponent.
        std::int64_t magnitude;
        // An integer part not starting with 0 has magnitude digits minus one: "123e400" gives 2,
        // and 2 + 400 > 0 is out of range.
        if (text_[int_start] != '0') {
            magnitude = static_cast<std::int64_t>(int_end - int_start) - 1;
        } else {
            std::size_t k = int_end + 1; // after "0."
            // For "0.001e-400" the scan stops at the 1, giving magnitude -3; -3 - 400 is below
            // zero, so the result is a zero.
            while (k < pos_ && text_[k] == '0')
                ++k;
            magnitude = -static_cast<std::int64_t>(k - int_end);
        }
        if (magnitude + exponent > 0)
            return unexpected(error_here(Error::Kind::Syntax, "number out of range"));
        // Underflow keeps the sign: "-1e-400" reads as -0.0.
        out.f = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != last || !std::isfinite(out.f)) {
        // Any other failure would mean grammar-checked text did not convert, which is treated as
        // an internal failure, not a user error.
        fail_internal("json reader: a checked number did not convert");
    }
    return out;
}

ReadResult<void> Reader::literal(std::string_view rest) {
    // Each byte is consumed before it is compared, so a mismatch is reported at the wrong byte:
    // "trux" fails at the x.
    for (const char expected : rest) {
        if (pos_ >= text_.size())
            return unexpected(error_here(Error::Kind::Eof, "EOF while parsing a value"));
        if (text_[pos_++] != expected) return unexpected(error_here(Error::Kind::Syntax, "expected ident"));
    }
    return {};
}

ReadResult<bool> Reader::boolean() {
    auto c = start_value();
    if (!c) return unexpected(std::move(c).error());
    if (*c != 't' && *c != 'f') return unexpected(invalid_type("a boolean"));
    ++pos_;
    // The first letter was already matched through start_value's answer; only the rest of the word
    // is read.
    auto r = literal(*c == 't' ? "rue" : "alse");
    if (!r) return unexpected(std::move(r).error());
    return *c == 't';
}

ReadResult<void> Reader::null() {
    auto c = start_value();
    if (!c) return unexpected(std::move(c).error());
    if (*c != 'n') return unexpected(invalid_type("null"));
    ++pos_;
    return literal("ull");
}

ReadResult<void> Reader::skip_value() {
    // Recursion through skip_value is bounded by open()'s depth limit, so deep nesting fails with
    // the recursion error.
    auto kind = peek();
    if (!kind) return unexpected(std::move(kind).error());
    switch (*kind) {
    case ValueKind::Object: {
        if (auto r = begin_object(); !r) return r;
        while (true) {
            // next_key leaves the ":" owed, and the nested skip_value() consumes it through
            // start_value().
            auto key = next_key();
            if (!key) return unexpected(std::move(key).error());
            // nullopt means the closing brace was consumed and depth_ already lowered.
            if (!*key) return {};
            if (auto r = skip_value(); !r) return r;
        }
    }
    case ValueKind::Array: {
        if (auto r = begin_array(); !r) return r;
        while (true) {
            auto more = next_item();
            if (!more) return unexpected(std::move(more).error());
            if (!*more) return {};
            if (auto r = skip_value(); !r) return r;
        }
    }
    case ValueKind::String: {
        auto s = string();
        if (!s) return unexpected(std::move(s).error());
        return {};
    }
    case ValueKind::Number: {
        auto num = number();
        if (!num) return unexpected(std::move(num).error());
        return {};
    }
    case ValueKind::Bool: {
        auto b = boolean();
        if (!b) return unexpected(std::move(b).error());
        return {};
    }
    case ValueKind::Null:
        return null();
    }
    // Each of the six kinds returns above; this is reached only for a ValueKind outside the
    // enumeration.
    fail_internal("json reader: unknown value kind");
}

ReadResult<void> Reader::finish() {
    // Only whitespace may remain; the first other byte is reported.
    skip_whitespace();
    if (pos_ < text_.size())
        return unexpected(error_next(Error::Kind::TrailingCharacters, "trailing characters"));
    return {};
}

Error Reader::invalid_type(std::string_view expected) {
    // When no value can start here, such as at the end of input, that error is returned instead of
    // a type error.
    auto kind = peek();
    if (!kind) return std::move(kind).error();
    std::string found;
    switch (*kind) {
    case ValueKind::Object:
        found = "map";
        break;
    case ValueKind::Array:
        found = "sequence";
        break;
    // The string is read in full past its opening quote, so the error points at its closing quote
    // and quotes its contents.
    case ValueKind::String: {
        ++pos_;
        auto s = string_body();
        if (!s) return std::move(s).error();
        found = "string " + vek::text::quote_input(*s);
        break;
    }
    case ValueKind::Number: {
        // A scalar is consumed by its own reader; a syntax error inside it, such as "1.", is
        // returned instead of the type error.
        auto num = number();
        if (!num) return std::move(num).error();
        found = describe_number(*num);
        break;
    }
    case ValueKind::Bool: {
        auto b = boolean();
        if (!b) return std::move(b).error();
        found = *b ? "boolean `true`" : "boolean `false`";
        break;
    }
    case ValueKind::Null: {
        // peek() already settled the colon and whitespace, so only the 'n' is stepped over and
        // "ull" matched.
        ++pos_;
        if (auto r = literal("ull"); !r) return std::move(r).error();
        found = "unit value";
        break;
    }
    }
    return error_here(Error::Kind::InvalidType,
                      fmt::format("invalid type: {}, expected {}", found, expected));
}

Error Reader::invalid_value(const Number& found, std::string_view expected) const {
    // Reported at pos_, so it points at the last byte of the number the caller just read and
    // refused.
    return error_here(Error::Kind::InvalidValue,
                      fmt::format("invalid value: {}, expected {}", describe_number(found), expected));
}

} // namespace vek::json
