/*
 * Builds the "unknown variant" message that enumeration reads report, and checks a whole document
 * by skipping one value and then requiring that only whitespace follows it.
 */
#include "support/json/record.h"

#include "support/text/quote.h"

namespace vek::json {

namespace detail {

std::string unknown_variant_text(std::string_view value, const std::string_view* names, std::size_t count) {
    const std::string found = vek::text::escape_input(value);
    if (count == 0) return fmt::format("unknown variant `{}`, there are no variants", found);
    std::string list;
    if (count == 1) {
        list = fmt::format("`{}`", names[0]);
    } else if (count == 2) {
        list = fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        // Three names A, B, C give "one of `A`, `B`, `C`", with no "or" before the last.
        list = "one of ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) list += ", ";
            list += fmt::format("`{}`", names[i]);
        }
    }
    return fmt::format("unknown variant `{}`, expected {}", found, list);
}

} // namespace detail

ReadResult<void> check_document(std::string_view text) {
    Reader r(text);
    // A malformed value returns its own error before finish() checks what follows.
    if (auto v = r.skip_value(); !v) return v;
    return r.finish();
}

} // namespace vek::json
