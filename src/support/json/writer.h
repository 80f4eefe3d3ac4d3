// A streaming pretty JSON writer appending to a text buffer: two-space
// indentation, one member or item per line, ": " after each key, "[]" and "{}"
// for empty containers, no line break after the last bracket. Strings keep
// their UTF-8 as it is, with '"' and '\' escaped and control characters
// written as \b \f \n \r \t or \u00xx.
//
// Calls must form one well-nested document (a key before every value inside
// an object, no key inside an array); a misuse is a broken invariant of the
// caller and throws vek::InternalFailure. Writing itself cannot fail.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vek::json {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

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
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out_.append(buf, res.ptr);
    }
    void boolean(bool value);
    void null();

    // True once one whole value has been written at the top level.
    bool complete() const { return stack_.empty() && wrote_top_; }

private:
    static constexpr std::uint8_t object_flag = 1;
    static constexpr std::uint8_t nonempty_flag = 2;

    void before_value();
    void open(char bracket, std::uint8_t flags);
    void close(char bracket, std::uint8_t flags);
    void new_line(std::size_t depth);
    void quoted(std::string_view text);

    std::string& out_;
    // One entry per open container: object_flag, nonempty_flag.
    std::vector<std::uint8_t> stack_;
    bool after_key_ = false;
    bool wrote_top_ = false;
};

} // namespace vek::json
