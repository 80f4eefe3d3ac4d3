// The JSON reader's and writer's error: a kind, the text of the failure and,
// for reader errors, the line and column at which reading stopped. The message
// is the text followed by " at line L column C".
#pragma once

#include <cstddef>
#include <string>

#include "support/error.h"

namespace vek::json {

class Error final : public vek::Error {
public:
    enum class Kind {
        Syntax,             // malformed JSON text ("expected value", "invalid escape", ...)
        Eof,                // the text ended inside a value
        InvalidType,        // a value of the wrong kind
        InvalidValue,       // a value of the right kind out of its range
        InvalidLength,      // an array form with too few items
        MissingField,       // a required field not given
        DuplicateField,     // a known field given twice
        UnknownVariant,     // an enumeration name that names no variant
        TrailingCharacters, // more than whitespace after the document, or a surplus item
        TrailingComma,      // a comma before a closing bracket or brace
        RecursionLimit,     // the 128th open bracket
    };

    // `line` is 1-based; `column` counts the bytes of that line up to and
    // including the byte at which reading stopped.
    Error(Kind kind, std::string text, std::size_t line, std::size_t column)
        : kind_(kind), text_(std::move(text)), line_(line), column_(column) {}

    Kind kind() const { return kind_; }
    // The failure without its position.
    const std::string& text() const { return text_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

    std::string message() const override;

private:
    Kind kind_;
    std::string text_;
    std::size_t line_;
    std::size_t column_;
};

} // namespace vek::json
