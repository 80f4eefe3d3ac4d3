// Showing input inside an error message. Every text that quotes a value taken
// from the input (a tag, a name, a string, a variant) goes through these two
// functions, so that input never reaches a caller's terminal or log raw and a
// huge value cannot make a huge message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vek::text {

// How many bytes of a value a message shows before cutting it.
inline constexpr std::size_t quote_limit = 256;

// The value with backslash escapes for the double quote, the backtick (the
// two marks messages quote with), the backslash, tab,
// carriage return, line feed and NUL; \u{hex} for other characters that would
// not show or would change the text around them (controls, format characters,
// every space but the plain one, line and paragraph separators, private use,
// the common combining marks); \x{hex} for each byte that is not UTF-8. A value
// longer than quote_limit bytes is cut at a character boundary and followed by
// "...[cut: N bytes in all]".
std::string escape_input(std::string_view value);

// escape_input() in double quotes.
std::string quote_input(std::string_view value);

} // namespace vek::text
