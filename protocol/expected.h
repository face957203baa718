// A value or the reason there is none: the result type of the library and the
// simulator alike. The reason is a text by default; the codec uses the status
// the box would answer.
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <variant>

namespace wire {

struct Failure {
    std::string reason;
};

template <class T, class E = Failure> class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const E& error() const { return std::get<1>(state_); }
    const std::string& reason() const requires std::same_as<E, Failure> { return error().reason; }

private:
    std::variant<T, E> state_;
};

} // namespace wire
