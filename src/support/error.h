// The common face of every component error: a display message and an optional
// cause (the wrapped lower-level error). Component errors derive from it so
// that wrappers such as vek_convert::ConvertError can hold any of them.
#pragma once

#include <string>

namespace vek {

class Error {
public:
    virtual ~Error() = default;
    // The text the caller finally sees.
    virtual std::string message() const = 0;
    // The wrapped lower-level error, or nullptr.
    virtual const Error* cause() const { return nullptr; }
};

} // namespace vek
