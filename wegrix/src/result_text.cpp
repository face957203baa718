/*
 * Maps a result code to a short phrase and always appends the number in parentheses.
 */
#include "result_text.h"

#include "wegrix.h"

namespace wegrix {

std::string describeResult(std::int32_t code) {
    // A code that matches no case keeps this text, so it still prints as "unknown result" followed
    // by its number.
    const char* text = "unknown result";
    switch (code) {
    case WG_RESULT_OK:
        text = "success";
        break;
    case WG_RESULT_PORT_OPEN_FAILED:
        text = "the link could not be opened";
        break;
    case WG_RESULT_PORT_NOT_OPEN:
        text = "no open link";
        break;
    case WG_RESULT_INVALID_DATA:
        text = "the box cannot use a field";
        break;
    case WG_RESULT_LENGTH_ERROR:
        text = "the box got a payload of the wrong size";
        break;
    case WG_RESULT_INVALID_COMMAND:
        text = "the box does not take this command now";
        break;
    case WG_RESULT_CHECKSUM_ERROR:
        text = "the box found the image checksum wrong";
        break;
    case WG_RESULT_CRC_ERROR:
        text = "the box received a damaged frame";
        break;
    case WG_RESULT_ILLEGAL_DATA:
        text = "wrong password or value out of range";
        break;
    case WG_RESULT_BOX_BUSY:
        text = "the box is busy";
        break;
    case WG_RESULT_TIMEOUT:
        text = "no answer within the time-out";
        break;
    case WG_RESULT_WRITE_ERROR:
        text = "the link refused the bytes";
        break;
    // Session also uses this code for an answer with no status byte and for one damaged by a CRC
    // error, hence the two readings.
    case WG_RESULT_BUSY:
        text = "damaged answer, or a call already in progress";
        break;
    default:
        break;
    }
    return std::string(text) + " (" + std::to_string(code) + ")";
}

} // namespace wegrix
