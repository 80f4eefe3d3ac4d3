/*
 * Reads champion command strings: the label before the first colon, and numbers found after a key
 * wherever that key occurs in the text.
 */
#include "graphics/cmdstr.h"

#include "support/internal_failure.h"
#include "support/text/quote.h"

namespace vek_graphics::cmdstr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips `c` at `at` when it is there.
bool skip(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

} // namespace

std::string_view CmdString::label() const {
    const std::string_view all = text;
    // Without a colon, find gives npos, and substr(0, npos) takes the whole text.
    return all.substr(0, all.find(':'));
}

std::int32_t CmdString::value(std::string_view key) const {
    // An empty key would match at every position without the search ever advancing.
    vek::ensure(!key.empty(), "command-string key is empty");
    const std::string_view all = text;
    // Unsigned, so that the number wraps instead of overflowing.
    std::uint32_t number = 0;
    // Each search resumes after the digits just read, so "EX=1 EX=2" reads 1 and then 2, giving
    // 12.
    for (std::size_t at = all.find(key); at != std::string_view::npos; at = all.find(key, at)) {
        at += key.size();
        skip(all, at, '=');
        const bool negative = skip(all, at, '-');
        const std::size_t digits = at;
        for (; at < all.size() && is_digit(all[at]); ++at)
            number = number * 10 + static_cast<std::uint32_t>(all[at] - '0');
        // Subtracting from 0u negates modulo 2^32, so "DM-3" gives -3. A "-" with no digits after
        // it leaves the number unchanged.
        if (negative && at != digits) number = 0u - number;
    }
    return static_cast<std::int32_t>(number);
}

std::string to_string(const CmdString& command) {
    return "CmdString { text: " + vek::text::quote_input(command.text) + " }";
}

} // namespace vek_graphics::cmdstr
