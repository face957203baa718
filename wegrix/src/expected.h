// A value or the reason there is none: the library's result type inside C++.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace wegrix {

// Carries only the reason text: the failure side of Expected.
struct Failure {
    std::string reason;
};

// Holds exactly one of a value or a Failure. value() on a failure, or reason() on a value, throws
// std::bad_variant_access from std::get.
template <class T> class Expected {
public:
    // Both constructors are implicit, so a function can return either a T or a Failure directly.
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& reason() const { return std::get<1>(state_).reason; }

private:
    std::variant<T, Failure> state_;
};

} // namespace wegrix
