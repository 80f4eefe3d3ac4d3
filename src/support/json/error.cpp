/*
 * Formats a JSON error's message: its text, then line and column.
 */
#include "support/json/error.h"

#include <fmt/format.h>

namespace vek::json {

std::string Error::message() const { return fmt::format("{} at line {} column {}", text_, line_, column_); }

} // namespace vek::json
