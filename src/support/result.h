// vek::Result<T, E>: a minimal look-alike of std::expected (same member names),
// so that a later move to std::expected is a rename. clang 14, which builds the
// fuzz targets, cannot use libstdc++'s <expected>.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/internal_failure.h"

namespace vek {

// Wraps an error so that Result's constructors can tell it from a value of T; an rvalue wrapper
// moves its error out.
template <class E> class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    const E& error() const& { return error_; }
    E& error() & { return error_; }
    E&& error() && { return std::move(error_); }

private:
    E error_;
};

// Deduces the stored type after decay, so an lvalue argument is copied into the wrapper and an
// rvalue is moved.
template <class E> Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

// Holds a T at variant index 0 or an E at index 1; [[nodiscard]] warns when a result is dropped.
template <class T, class E> class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
    // Excluding Result itself keeps copies and moves on the implicit constructors instead of
    // trying to build a T from a Result.
    template <class U = T>
    requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::decay_t<U>, Result>)Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    // An lvalue wrapper's error is copied; the overload below moves it out of an rvalue wrapper.
    template <class G>
    requires std::is_constructible_v<E, const G&> Result(const Unexpected<G>& u)
        : state_(std::in_place_index<1>, u.error()) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G>&& u)
        : state_(std::in_place_index<1>, std::move(u).error()) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // Every value accessor, dereference and arrow included, goes through checked_value, so the
    // wrong alternative reaches fail_internal before std::get is called.
    T& value() & { return checked_value(*this); }
    const T& value() const& { return checked_value(*this); }
    T&& value() && { return std::move(checked_value(*this)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(value()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return checked_error(*this); }
    const E& error() const& { return checked_error(*this); }
    E&& error() && { return std::move(checked_error(*this)); }

    // Answers a copy of the held value, or the fallback converted to T when an error is held.
    template <class U> T value_or(U&& fallback) const& {
        return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    // Asking a Result for the alternative it does not hold is a broken
    // invariant of the caller, never undefined behaviour.
    template <class Self> static auto& checked_value(Self& self) {
        if (!self.has_value()) fail_internal("Result::value() on an error");
        // Self is deduced with or without const, so auto& keeps the constness std::get gives.
        return std::get<0>(self.state_);
    }
    template <class Self> static auto& checked_error(Self& self) {
        if (self.has_value()) fail_internal("Result::error() on a value");
        return std::get<1>(self.state_);
    }

    std::variant<T, E> state_;
};

// With no value to carry, the state is only whether an error is present, so a default-built result
// is a success.
template <class E> class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class G>
    requires std::is_constructible_v<E, const G&> Result(const Unexpected<G>& u) : error_(u.error()) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G>&& u) : error_(std::move(u).error()) {}

    bool has_value() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }
    // Answers nothing but still fails on an error, so it serves to assert success.
    void value() const {
        if (error_) fail_internal("Result::value() on an error");
    }
    const E& error() const& {
        if (!error_) fail_internal("Result::error() on a value");
        return *error_;
    }
    // There is no non-const lvalue overload; such a call binds to the const one.
    E&& error() && {
        if (!error_) fail_internal("Result::error() on a value");
        return std::move(*error_);
    }

private:
    std::optional<E> error_;
};

} // namespace vek
