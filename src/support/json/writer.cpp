#include "support/json/writer.h"

#include <array>

#include "support/internal_failure.h"
#include "support/text/utf8_lossy.h"

namespace vek::json {

namespace {

// For each byte: 0 when it is written as it is, else the letter of its short
// escape, or 'u' for the \u00xx form. Bytes from 0x80 are checked as UTF-8.
constexpr std::array<char, 256> escape_table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[static_cast<std::size_t>(c)] = 'u';
    t['\b'] = 'b';
    t['\f'] = 'f';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\t'] = 't';
    t['"'] = '"';
    t['\\'] = '\\';
    for (int c = 0x80; c < 0x100; ++c)
        t[static_cast<std::size_t>(c)] = '8';
    return t;
}();

constexpr std::string_view spaces = "                                                                ";

} // namespace

void Writer::new_line(std::size_t depth) {
    out_.push_back('\n');
    std::size_t n = depth * 2;
    while (n > 0) {
        const std::size_t k = n < spaces.size() ? n : spaces.size();
        out_.append(spaces.data(), k);
        n -= k;
    }
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (stack_.empty()) {
        ensure(!wrote_top_, "json writer: a second value at the top level");
        wrote_top_ = true;
        return;
    }
    std::uint8_t& top = stack_.back();
    ensure((top & object_flag) == 0, "json writer: a value inside an object without a key");
    if (top & nonempty_flag) out_.push_back(',');
    top |= nonempty_flag;
    new_line(stack_.size());
}

void Writer::key(std::string_view name) {
    ensure(!stack_.empty() && (stack_.back() & object_flag) && !after_key_,
           "json writer: a key outside an object or after another key");
    std::uint8_t& top = stack_.back();
    if (top & nonempty_flag) out_.push_back(',');
    top |= nonempty_flag;
    new_line(stack_.size());
    quoted(name);
    out_.append(": ", 2);
    after_key_ = true;
}

void Writer::open(char bracket, std::uint8_t flags) {
    before_value();
    out_.push_back(bracket);
    stack_.push_back(flags);
}

void Writer::close(char bracket, std::uint8_t flags) {
    ensure(!stack_.empty() && (stack_.back() & object_flag) == flags && !after_key_,
           "json writer: a closing bracket that matches no open container");
    const bool nonempty = (stack_.back() & nonempty_flag) != 0;
    stack_.pop_back();
    if (nonempty) new_line(stack_.size());
    out_.push_back(bracket);
}

void Writer::string(std::string_view text) {
    before_value();
    quoted(text);
}

void Writer::boolean(bool value) {
    before_value();
    if (value) {
        out_.append("true", 4);
    } else {
        out_.append("false", 5);
    }
}

void Writer::null() {
    before_value();
    out_.append("null", 4);
}

// Writes `text` as a JSON string. Runs of bytes that need no escape are
// copied at once. A byte sequence that is not UTF-8 is written as U+FFFD so
// that the output stays valid JSON.
void Writer::quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out_.push_back('"');
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < n) {
        const char e = escape_table[p[i]];
        if (e == 0) {
            ++i;
            continue;
        }
        if (e == '8') {
            const std::size_t len = text::utf8_sequence_length({p + i, n - i});
            if (len > 0) {
                i += len;
                continue;
            }
        }
        out_.append(text.data() + run, i - run);
        if (e == '8') {
            out_.append("\xEF\xBF\xBD", 3);
            i += text::utf8_maximal_subpart({p + i, n - i});
        } else if (e == 'u') {
            const char esc[6] = {'\\', 'u', '0', '0', hex[p[i] >> 4], hex[p[i] & 0xF]};
            out_.append(esc, 6);
            ++i;
        } else {
            const char esc[2] = {'\\', e};
            out_.append(esc, 2);
            ++i;
        }
        run = i;
    }
    out_.append(text.data() + run, n - run);
    out_.push_back('"');
}

} // namespace vek::json
