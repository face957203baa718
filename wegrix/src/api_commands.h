// The two shapes most exported functions share: a request carrying only the
// password, and one carrying a 32-bit value and the password.
#pragma once

#include "library_state.h"

namespace wegrix {

inline bool passwordCommand(wire::Command command, const char* pw) {
    return succeeded(Library::instance().requestWithPassword(command, {}, pw));
}

inline bool valueCommand(wire::Command command, std::int32_t value, const char* pw) {
    wire::PayloadWriter payload;
    payload.i32(value);
    return succeeded(Library::instance().requestWithPassword(command, std::move(payload), pw));
}

} // namespace wegrix
