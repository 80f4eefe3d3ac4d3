// A streaming pretty JSON writer appending to a text buffer: two-space
// indentation, one member or item per line, ": " after each key, "[]" and "{}"
// for empty containers, no line break after the last bracket. Strings keep
// their UTF-8 as it is, with '"' and '\' escaped and control characters
// written as \b \f \n \r \t or \u00xx.
//
// The text reaches the output when the top-level value is complete (or the
// writer is destroyed).
//
// Calls must form one well-nested document (a key before every value inside
// an object, no key inside an array); a misuse is a broken invariant of the
// caller and throws vek::InternalFailure. Writing itself cannot fail.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/json/swar.h"

namespace vek::json {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Hands over the text of an unfinished document; a finished one is in
    // the output already. An abandoned document is not worth failing a
    // destructor for, so running out of memory here drops its text.
    ~Writer() {
        try {
            flush();
        } catch (...) {
        }
    }

    void begin_object() { open('{', object_flag); }
    void end_object() { close('}', object_flag); }
    void begin_array() { open('[', 0); }
    void end_array() { close(']', 0); }

    // The next member's key; its value follows with the next value call.
    void key(std::string_view name) {
        if (depth_ == 0 || (top_ & object_flag) == 0 || after_key_) key_misuse();
        const bool comma = (top_ & nonempty_flag) != 0;
        top_ |= nonempty_flag;
        const std::size_t n = name.size();
        char* dst = new_line(comma, n + 4);
        if (is_short_plain(name)) {
            dst[0] = '"';
            copy_short(dst + 1, name.data(), n);
            std::memcpy(dst + n + 1, "\": ", 3);
            len_ += n + 4;
        } else {
            quoted_long(name);
            put(": ", 2);
        }
        after_key_ = true;
    }

    void string(std::string_view text);
    template <std::integral T>
    requires(!std::same_as<T, bool>) void number(T value) {
        char* at = before_value(max_number_room);
        len_ += static_cast<std::size_t>(write_integer(at, value) - at);
        if (depth_ == 0) flush();
    }
    // An array of integers, one per line: the same text as begin_array(),
    // number() for each value and end_array(), written in one tight loop.
    template <std::integral T>
    requires(!std::same_as<T, bool>) void numbers(std::span<const T> values) {
        begin_array();
        const std::size_t n = 2 + depth_ * 2;
        if (n > 32) {
            for (const T v : values)
                number(v);
        } else if (!values.empty()) {
            // The first item's line has no comma before it.
            std::size_t skip = 1;
            for (const T v : values) {
                char* dst = room(32 + max_number_room);
                std::memcpy(dst, separator.data() + skip, 32);
                dst += n - skip;
                len_ = static_cast<std::size_t>(write_integer(dst, v) - cur_);
                skip = 0;
            }
            top_ |= nonempty_flag;
        }
        end_array();
    }
    void boolean(bool value);
    void null();

    // True once one whole value has been written at the top level.
    bool complete() const { return depth_ == 0 && wrote_top_; }

private:
    // The most bytes an integer's text may take, with the spare byte that
    // the three-digit copies below write past their digits.
    static constexpr std::size_t max_number_room = 24;
    // For each value below 1000: its three digits, zero-padded, then the
    // count of digits without leading zeros; four spare bytes at the end
    // let every entry be read as one 4-byte block.
    static constexpr std::array<char, 4 * 1000 + 4> digit_table = [] {
        std::array<char, 4 * 1000 + 4> t{};
        for (int v = 0; v < 1000; ++v) {
            const auto at = static_cast<std::size_t>(4 * v);
            t[at] = static_cast<char>('0' + v / 100);
            t[at + 1] = static_cast<char>('0' + v / 10 % 10);
            t[at + 2] = static_cast<char>('0' + v % 10);
            t[at + 3] = static_cast<char>(v >= 100 ? 3 : v >= 10 ? 2 : 1);
        }
        return t;
    }();
    // Writes v < 1000 without leading zeros (and one spare byte at most
    // three places on); answers the end of the digits.
    static char* below_thousand(char* dst, std::uint64_t v) {
        const std::size_t at = 4 * static_cast<std::size_t>(v);
        const auto len = static_cast<std::size_t>(digit_table[at + 3]);
        std::memcpy(dst, digit_table.data() + at + 3 - len, 4);
        return dst + len;
    }
    // Writes v < 1000 as exactly three digits (and one spare byte).
    static char* three_digits(char* dst, std::uint64_t v) {
        std::memcpy(dst, digit_table.data() + 4 * static_cast<std::size_t>(v), 4);
        return dst + 3;
    }
    static char* write_unsigned(char* dst, std::uint64_t v) {
        if (v < 1000) return below_thousand(dst, v);
        if (v < 1000000) return three_digits(below_thousand(dst, v / 1000), v % 1000);
        if (v < 1000000000)
            return three_digits(three_digits(below_thousand(dst, v / 1000000), v / 1000 % 1000), v % 1000);
        return std::to_chars(dst, dst + max_number_room, v).ptr;
    }
    // Writes an integer's decimal text into max_number_room bytes at dst.
    template <std::integral T> static char* write_integer(char* dst, T value) {
        if constexpr (std::is_signed_v<T>) {
            if (value < 0) {
                *dst = '-';
                // The magnitude in unsigned arithmetic, so the minimum does not overflow.
                return write_unsigned(dst + 1, std::uint64_t{0} - static_cast<std::uint64_t>(value));
            }
        }
        return write_unsigned(dst, static_cast<std::uint64_t>(value));
    }

    static constexpr std::uint8_t object_flag = 1;
    static constexpr std::uint8_t nonempty_flag = 2;
    // The first chunk's size; each further one doubles, up to the largest.
    static constexpr std::size_t first_chunk = 1 << 12;
    static constexpr std::size_t largest_chunk = 1 << 20;
    // The deepest indentation written from the separator table in one go.
    static constexpr std::size_t max_fast_indent = 128;
    // ",\n" and spaces, long enough for a 32-byte copy from index 1.
    static constexpr std::array<char, 2 + max_fast_indent> separator = [] {
        std::array<char, 2 + max_fast_indent> t{};
        t[0] = ',';
        t[1] = '\n';
        for (std::size_t i = 2; i < t.size(); ++i)
            t[i] = ' ';
        return t;
    }();

    // Writes the separator and indentation before a value and answers a
    // place for `extra` more bytes; the hot path is inline.
    char* before_value(std::size_t extra = 0) {
        if (after_key_) {
            after_key_ = false;
            return room(extra);
        }
        if (depth_ == 0) {
            top_level_value();
            return room(extra);
        }
        if (top_ & object_flag) value_without_key();
        const bool comma = (top_ & nonempty_flag) != 0;
        top_ |= nonempty_flag;
        return new_line(comma, extra);
    }
    void top_level_value();
    [[noreturn]] static void value_without_key();

    // Starts a new line at the current depth, after a comma unless it is the
    // container's first entry, and answers a place for `extra` more bytes.
    // Lines up to 32 bytes are copied as one fixed 32-byte block.
    char* new_line(bool comma, std::size_t extra = 0) {
        const std::size_t skip = comma ? 0 : 1;
        const std::size_t n = 2 + depth_ * 2 - skip;
        if (n > 32) {
            deep_new_line(comma);
            return room(extra);
        }
        char* dst = room(32 + extra);
        std::memcpy(dst, separator.data() + skip, 32);
        len_ += n;
        return dst + n;
    }
    void deep_new_line(bool comma);

    void open(char bracket, std::uint8_t flags);
    void close(char bracket, std::uint8_t flags);
    [[noreturn]] static void key_misuse();

    // True for text of at most 32 bytes that needs no escapes, checked a
    // word at a time (overlapping words cover the ends).
    static bool is_short_plain(std::string_view text) {
        const std::size_t n = text.size();
        const char* p = text.data();
        if (n > 32) return false;
        if (n >= 8) {
            std::uint64_t marks = swar::care_marks(swar::load8(p + n - 8));
            for (std::size_t i = 0; i + 8 < n; i += 8)
                marks |= swar::care_marks(swar::load8(p + i));
            return marks == 0;
        }
        if (n >= 4) {
            std::uint32_t lo;
            std::uint32_t hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            return swar::care_marks(std::uint64_t{hi} << 32 | lo) == 0;
        }
        bool plain = true;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            plain &= c >= 0x20 && c != '"' && c != '\\' && static_cast<signed char>(c) >= 0;
        }
        return plain;
    }

    // Writes `text` as a JSON string; short text that needs no escapes is
    // copied at once.
    void quoted(std::string_view text) {
        if (!is_short_plain(text)) {
            quoted_long(text);
            return;
        }
        const std::size_t n = text.size();
        char* dst = room(n + 2);
        dst[0] = '"';
        copy_short(dst + 1, text.data(), n);
        dst[n + 1] = '"';
        len_ += n + 2;
    }
    void quoted_long(std::string_view text);

    // Copies n <= 32 bytes with fixed-size moves (two overlapping ones)
    // instead of a call to memcpy.
    static void copy_short(char* dst, const char* src, std::size_t n) {
        if (n >= 16) {
            std::memcpy(dst, src, 16);
            std::memcpy(dst + n - 16, src + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(dst, src, 8);
            std::memcpy(dst + n - 8, src + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(dst, src, 4);
            std::memcpy(dst + n - 4, src + n - 4, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                dst[i] = src[i];
        }
    }

    // A place for `n` more bytes at the end of the text written so far.
    char* room(std::size_t n) {
        if (cap_ - len_ < n) next_chunk(n);
        return cur_ + len_;
    }
    void next_chunk(std::size_t n);
    void put(const char* data, std::size_t n) {
        std::memcpy(room(n), data, n);
        len_ += n;
    }
    void put(char c) { *room(1) = c, ++len_; }
    // Appends the text written so far to the output, reserving its length
    // once so that the output grows without copies.
    void flush();

    std::string& out_;
    // Text is written into chunks of the writer's own and handed to out_
    // when the document is complete: filled chunks, then the current one
    // (cur_, len_ bytes used of cap_).
    struct Chunk {
        std::unique_ptr<char[]> data;
        std::size_t used;
    };
    std::vector<Chunk> filled_;
    std::unique_ptr<char[]> current_;
    char* cur_ = nullptr;
    std::size_t len_ = 0;
    std::size_t cap_ = 0;
    // The open containers: how many, the flags (object_flag, nonempty_flag)
    // of the innermost one, and those of the ones around it.
    std::size_t depth_ = 0;
    std::uint8_t top_ = 0;
    std::vector<std::uint8_t> outer_;
    bool after_key_ = false;
    bool wrote_top_ = false;
};

} // namespace vek::json
