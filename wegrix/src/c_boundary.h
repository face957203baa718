// The edge between the library and its C callers. An exception must never
// leave an exported function (memory exhausted, an error deep in the standard
// library): it would end the caller's process. Each exported function runs its
// body through guarded(), which turns any exception into the function's
// failure with WG_RESULT_BUSY ("retry") as the thread's result code.
#pragma once

#include "call_context.h"
#include "wegrix.h"

#include <type_traits>

namespace wegrix {

// The failure of a function returning `R`, for the result types that have one
// of their own: false, an empty text, nothing.
template <class R> R failedCall() {
    if constexpr (std::is_same_v<R, bool>)
        return false;
    else if constexpr (std::is_same_v<R, const char*>)
        return "";
    else
        static_assert(std::is_void_v<R>, "give the failure value: guarded(onFailure, body)");
}

template <class Body> auto guarded(Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        setLastResult(WG_RESULT_BUSY);
        return failedCall<decltype(body())>();
    }
}

// For functions that return a number: `onFailure` is what they give.
template <class Body> std::int32_t guarded(std::int32_t onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        setLastResult(WG_RESULT_BUSY);
        return onFailure;
    }
}

} // namespace wegrix
