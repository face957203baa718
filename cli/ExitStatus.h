// Exit statuses of kq3-cli: the library's result codes folded into the few
// outcomes a script can act on.
#pragma once

#include <cstdint>
#include <string>

namespace kq3::cli {

enum class ExitStatus : int {
    Ok = 0,
    Usage = 2,         // bad command line, bad value, unreadable password file
    Link = 3,          // the port could not be opened, or the link went away
    Timeout = 4,       // the box did not answer in time
    Refused = 5,       // the box answered and refused (state, value, busy)
    WrongPassword = 6, // the box refused the password (or a value out of range)
    BadFile = 7,       // a firmware file that cannot be read or that the box rejects
    Interrupted = 130, // Ctrl+C: the command stopped, its clean-up ran
};

inline int code(ExitStatus status) {
    return static_cast<int>(status);
}

ExitStatus exitStatusOf(std::int32_t resultCode);

// "the box refused the command (3 无效命令)": what went wrong, in English, with
// the error-text table's text where the code has one.
std::string describeResult(std::int32_t resultCode);

} // namespace kq3::cli
