// A value or the reason there is none: the result type of the library, the
// simulator and the tool's rules alike. The reason is a text by default; the codec uses the status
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
    bool has_value() const { return ok(); }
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

// Success without a value, or the reason.
template <class E> class Expected<void, E> {
public:
    Expected() = default;
    Expected(E failure) : failure_(std::move(failure)), ok_(false) {}

    bool ok() const { return ok_; }
    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const E& error() const { return failure_; }
    const std::string& reason() const requires std::same_as<E, Failure> { return failure_.reason; }

private:
    E failure_{};
    bool ok_ = true;
};

} // namespace wire
