// A transparent wrapper around one inner error of any kind: its message is the
// inner error's message unchanged.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "support/error.h"

namespace vek_binio {

template <class E> class Warning final : public vek::Error {
public:
    explicit Warning(E inner) : inner_(std::move(inner)) {}
    const E& inner() const { return inner_; }
    std::string message() const override { return inner_.message(); }
    // Transparent: the inner error's own cause, if it has one.
    const vek::Error* cause() const override {
        if constexpr (std::is_base_of_v<vek::Error, E>) {
            return inner_.cause();
        } else {
            return nullptr;
        }
    }

private:
    E inner_;
};

} // namespace vek_binio
