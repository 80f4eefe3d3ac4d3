#include "support/json/writer.h"

#include <array>
#include <bit>
#include <cstring>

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

} // namespace

void Writer::flush() {
    std::size_t total = len_;
    for (const Chunk& c : filled_)
        total += c.used;
    if (total == 0) return;
    out_.reserve(out_.size() + total);
    for (const Chunk& c : filled_)
        out_.append(c.data.get(), c.used);
    out_.append(cur_, len_);
    filled_.clear();
    len_ = 0;
}

void Writer::next_chunk(std::size_t n) {
    std::size_t size = cap_ == 0 ? first_chunk : cap_ * 2;
    if (size > largest_chunk) size = largest_chunk;
    if (size < n) size = n;
    if (len_ > 0) filled_.push_back({std::move(current_), len_});
    current_ = std::make_unique_for_overwrite<char[]>(size);
    cur_ = current_.get();
    len_ = 0;
    cap_ = size;
}

void Writer::deep_new_line(bool comma) {
    if (comma) put(',');
    put('\n');
    for (std::size_t left = depth_ * 2; left > 0;) {
        const std::size_t k = left < max_fast_indent ? left : max_fast_indent;
        put(separator.data() + 2, k);
        left -= k;
    }
}

void Writer::top_level_value() {
    ensure(!wrote_top_, "json writer: a second value at the top level");
    wrote_top_ = true;
}

void Writer::value_without_key() { fail_internal("json writer: a value inside an object without a key"); }

void Writer::key_misuse() { fail_internal("json writer: a key outside an object or after another key"); }

void Writer::open(char bracket, std::uint8_t flags) {
    *before_value(1) = bracket;
    ++len_;
    if (depth_ > 0) outer_.push_back(top_);
    top_ = flags;
    ++depth_;
}

void Writer::close(char bracket, std::uint8_t flags) {
    ensure(depth_ > 0 && (top_ & object_flag) == flags && !after_key_,
           "json writer: a closing bracket that matches no open container");
    const bool nonempty = (top_ & nonempty_flag) != 0;
    --depth_;
    if (depth_ > 0) {
        top_ = outer_.back();
        outer_.pop_back();
    }
    *(nonempty ? new_line(false, 1) : room(1)) = bracket;
    ++len_;
    if (depth_ == 0) flush();
}

void Writer::string(std::string_view text) {
    const std::size_t n = text.size();
    if (is_short_plain(text)) {
        char* dst = before_value(n + 2);
        dst[0] = '"';
        copy_short(dst + 1, text.data(), n);
        dst[n + 1] = '"';
        len_ += n + 2;
    } else {
        before_value();
        quoted_long(text);
    }
    if (depth_ == 0) flush();
}

void Writer::boolean(bool value) {
    before_value();
    if (value) {
        put("true", 4);
    } else {
        put("false", 5);
    }
    if (depth_ == 0) flush();
}

void Writer::null() {
    before_value();
    put("null", 4);
    if (depth_ == 0) flush();
}

namespace {

// Writes the escape or UTF-8 sequence starting at p[0] to dst; answers the
// bytes consumed and advances dst. `e` is the byte's escape_table entry.
std::size_t write_special(const std::uint8_t* p, std::size_t left, char e, char*& dst) {
    static constexpr char hex[] = "0123456789abcdef";
    if (e == '8') {
        const std::size_t len = text::utf8_sequence_length({p, left});
        if (len > 0) {
            std::memcpy(dst, p, len);
            dst += len;
            return len;
        }
        // Not UTF-8: U+FFFD keeps the output valid JSON.
        std::memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        return text::utf8_maximal_subpart({p, left});
    }
    if (e == 'u') {
        const char esc[6] = {'\\', 'u', '0', '0', hex[p[0] >> 4], hex[p[0] & 0xF]};
        std::memcpy(dst, esc, 6);
        dst += 6;
        return 1;
    }
    dst[0] = '\\';
    dst[1] = e;
    dst += 2;
    return 1;
}

} // namespace

// Writes `text` as a JSON string, in pieces whose room is reserved at once
// for the worst case (six bytes out for one in). Runs of bytes
// that need no care are copied eight at a time.
void Writer::quoted_long(std::string_view text) {
    put('"');
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    constexpr std::size_t piece = 2048;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = n - i > piece ? i + piece : n;
        char* const start = room(6 * (end - i) + 8);
        char* dst = start;
        while (i < end) {
            if (end - i >= 8) {
                const std::uint64_t w = swar::load8(text.data() + i);
                const std::uint64_t marks = swar::care_marks(w);
                // The bytes before the first marked one are copied as they are.
                const std::size_t plain = marks == 0 ? 8 : swar::bytes_before_mark(marks);
                std::memcpy(dst, &w, 8);
                dst += plain;
                i += plain;
                if (plain == 8) continue;
            }
            const char e = escape_table[p[i]];
            if (e == 0) {
                *dst++ = static_cast<char>(p[i++]);
            } else {
                // A UTF-8 sequence may run past the piece's end; the piece's
                // room covers it (four bytes out for four in).
                i += write_special(p + i, n - i, e, dst);
            }
        }
        len_ += static_cast<std::size_t>(dst - start);
    }
    put('"');
}

} // namespace vek::json
