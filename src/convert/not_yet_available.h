// The answer of an export whose format component has not landed yet:
// "<export name>: not yet available", carried under that component's variant.
#pragma once

#include <string>

#include "convert/error.h"

namespace vek_convert {

class NotYetAvailable final : public vek::Error {
public:
    explicit NotYetAvailable(std::string export_name) : export_name_(std::move(export_name)) {}
    std::string message() const override { return export_name_ + ": not yet available"; }

private:
    std::string export_name_;
};

inline ConvertError not_yet_available(ConvertError::Kind kind, const char* export_name) {
    return ConvertError(kind, NotYetAvailable(export_name));
}

} // namespace vek_convert
