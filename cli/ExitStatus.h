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
    BadFile = 7,       // the box rejected the firmware image's checksum
    LocalFile = 8,     // a file named on the command line cannot be read, written or used
    ScaleFailed = 9,   // verify: the run was complete and the scale is outside its limits
    Interrupted = 130, // Ctrl+C (or SIGTERM): the command stopped, its clean-up ran
};

inline int code(ExitStatus status) {
    return static_cast<int>(status);
}

ExitStatus exitStatusOf(std::int32_t resultCode);

// "the box refused the command in its present state (result code 3)": what
// went wrong, in English, with the code a script can look up.
std::string describeResult(std::int32_t resultCode);

} // namespace kq3::cli
