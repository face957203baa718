/*
 * Maps the wegrix library's result codes two ways: exitStatusOf folds them into the process's exit
 * statuses, and describeResult turns one into an English phrase followed by the code's own number.
 * Both switch on the same constants, and a code that neither switch names falls to a catch-all.
 */
#include "cli/ExitStatus.h"

#include "wegrix/include/wegrix.h"

namespace kq3::cli {

// Only the link, timeout, password and checksum codes get their own status; every other code,
// including the box's busy and invalid-command answers, becomes Refused.
ExitStatus exitStatusOf(std::int32_t resultCode) {
    switch (resultCode) {
    case WG_RESULT_OK:
        return ExitStatus::Ok;
    case WG_RESULT_PORT_OPEN_FAILED:
    case WG_RESULT_PORT_NOT_OPEN:
    case WG_RESULT_WRITE_ERROR:
        return ExitStatus::Link;
    case WG_RESULT_TIMEOUT:
        return ExitStatus::Timeout;
    // The box uses this code both for a refused password and for an out-of-range value, so both
    // exit as WrongPassword.
    case WG_RESULT_ILLEGAL_DATA:
        return ExitStatus::WrongPassword;
    case WG_RESULT_CHECKSUM_ERROR:
        return ExitStatus::BadFile;
    default:
        return ExitStatus::Refused;
    }
}

namespace {

const char* englishMeaning(std::int32_t resultCode) {
    switch (resultCode) {
    case WG_RESULT_PORT_OPEN_FAILED:
        return "the port could not be opened";
    case WG_RESULT_PORT_NOT_OPEN:
        return "no link is open";
    case WG_RESULT_INVALID_DATA:
        return "the box cannot use a value it was given";
    case WG_RESULT_LENGTH_ERROR:
        return "the box received a request of the wrong length";
    case WG_RESULT_INVALID_COMMAND:
        return "the box refused the command in its present state";
    case WG_RESULT_CHECKSUM_ERROR:
        return "the box found the firmware image's checksum wrong";
    case WG_RESULT_CRC_ERROR:
        return "the box received a damaged frame";
    case WG_RESULT_ILLEGAL_DATA:
        return "the box refused the password or a value out of range";
    case WG_RESULT_BOX_BUSY:
        return "the box is busy";
    case WG_RESULT_TIMEOUT:
        return "the box did not answer in time";
    case WG_RESULT_WRITE_ERROR:
        return "the link refused the bytes or went away";
    case WG_RESULT_BUSY:
        return "the answer came back damaged";
    default:
        return "the library reported an unknown result";
    }
}

} // namespace

// For example, WG_RESULT_TIMEOUT gives "the box did not answer in time (result code N)", where N
// is that constant's value.
std::string describeResult(std::int32_t resultCode) {
    return std::string(englishMeaning(resultCode)) + " (result code " + std::to_string(resultCode) +
           ")";
}

} // namespace kq3::cli
