// A broken invariant: an impossible state, a bounds check that "cannot" fail,
// a writer into memory reporting an error. Only the failure guard at the C
// boundary catches it; the caller then sees the generic internal-failure text.
#pragma once

#include <stdexcept>
#include <string>

namespace vek {

class InternalFailure : public std::logic_error {
public:
    explicit InternalFailure(const std::string& detail) : std::logic_error(detail) {}
};

[[noreturn]] inline void fail_internal(const std::string& detail) { throw InternalFailure(detail); }

// Checks an invariant; a false condition abandons the call through the guard.
inline void ensure(bool condition, const char* detail) {
    if (!condition) fail_internal(detail);
}

} // namespace vek
