// The shapes most exported functions share, built by the command table: a
// request carrying only the password, and one carrying fields and the
// password.
#pragma once

#include "library_state.h"

#include <initializer_list>

namespace wegrix {

inline std::string passwordText(const char* pw) {
    return pw ? std::string(pw) : std::string();
}

inline bool passwordCommand(wire::Command command, const char* pw) {
    return succeeded(Library::instance().call(command, {{}, {}, passwordText(pw)}));
}

inline bool valueCommand(wire::Command command, std::initializer_list<std::int64_t> values,
                         const char* pw) {
    return succeeded(Library::instance().call(command, {values, {}, passwordText(pw)}));
}

} // namespace wegrix
