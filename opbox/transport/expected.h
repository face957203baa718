// A value or the reason there is none.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace opbox {

// Holds either a value or, when made through failure(), no value and a reason; operator bool tells
// which.
template <typename T> class Expected {
public:
    Expected(T value) : value_(std::move(value)) {}
    static Expected failure(std::string why) { return Expected(std::move(why), 0); }

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    T* operator->() { return &*value_; }
    const std::string& error() const { return error_; }

private:
    // The unused int keeps this apart from Expected(T) when T is std::string.
    Expected(std::string why, int) : error_(std::move(why)) {}
    std::optional<T> value_;
    std::string error_;
};

} // namespace opbox
