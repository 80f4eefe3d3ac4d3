// A streaming pretty JSON writer appending to a text buffer: two-space
// indentation, one member or item per line, ": " after each key, "[]" and "{}"
// for empty containers, no line break after the last bracket. Strings keep
// their UTF-8 as it is, with '"' and '\' escaped and control characters
// written as \b \f \n \r \t or \u00xx.
//
// Text is staged in the writer and reaches the output when the top-level
// value is complete (or the writer is destroyed).
//
// Calls must form one well-nested document (a key before every value inside
// an object, no key inside an array); a misuse is a broken invariant of the
// caller and throws vek::InternalFailure. Writing itself cannot fail.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vek::json {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out), buf_(new char[buffer_size]) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { flush(); }

    void begin_object() { open('{', object_flag); }
    void end_object() { close('}', object_flag); }
    void begin_array() { open('[', 0); }
    void end_array() { close(']', 0); }

    // The next member's key; its value follows with the next value call.
    void key(std::string_view name);

    void string(std::string_view text);
    template <std::integral T>
    requires(!std::same_as<T, bool>) void number(T value) {
        before_value();
        char* at = room(24);
        len_ = static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - buf_.get());
        if (stack_.empty()) flush();
    }
    void boolean(bool value);
    void null();

    // True once one whole value has been written at the top level; the text
    // is in the output buffer from then on.
    bool complete() const { return stack_.empty() && wrote_top_; }

private:
    static constexpr std::uint8_t object_flag = 1;
    static constexpr std::uint8_t nonempty_flag = 2;
    static constexpr std::size_t buffer_size = 1 << 14;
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

    // The separator and indentation before a value; the hot path is inline.
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (stack_.empty()) {
            top_level_value();
            return;
        }
        std::uint8_t& top = stack_.back();
        if (top & object_flag) value_without_key();
        const bool comma = (top & nonempty_flag) != 0;
        top |= nonempty_flag;
        new_line(comma);
    }
    void top_level_value();
    [[noreturn]] static void value_without_key();

    // Starts a new line at the current depth, after a comma unless it is the
    // container's first entry. Lines up to 32 bytes are copied as one fixed
    // 32-byte block into the buffer's slack.
    void new_line(bool comma) {
        const std::size_t indent = stack_.size() * 2;
        if (indent > max_fast_indent) {
            deep_new_line(comma);
            return;
        }
        const std::size_t skip = comma ? 0 : 1;
        const std::size_t n = 2 + indent - skip;
        const char* src = separator.data() + skip;
        if (n > 32) {
            put(src, n);
            return;
        }
        std::memcpy(room(32), src, 32);
        len_ += n;
    }
    void deep_new_line(bool comma);

    void open(char bracket, std::uint8_t flags);
    void close(char bracket, std::uint8_t flags);
    void quoted(std::string_view text);

    // A place for `n` more bytes in the staging buffer.
    char* room(std::size_t n) {
        if (buffer_size - len_ < n) flush();
        return buf_.get() + len_;
    }
    void put(const char* data, std::size_t n) {
        if (n > buffer_size / 2) {
            put_large(data, n);
            return;
        }
        std::memcpy(room(n), data, n);
        len_ += n;
    }
    void put_large(const char* data, std::size_t n);
    void put(char c) { *room(1) = c, ++len_; }
    // Moves the staged text to the output.
    void flush();

    std::string& out_;
    // Text is staged here and moved to out_ when full and when the document ends.
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0;
    // One entry per open container: object_flag, nonempty_flag.
    std::vector<std::uint8_t> stack_;
    bool after_key_ = false;
    bool wrote_top_ = false;
};

} // namespace vek::json
