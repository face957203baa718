// Conversion of typed texts to numbers, with the tool's error messages.
//
// A text that is not a number ends the handler that reads it: the handler's
// guard catches ConversionError and shows the application's error box.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace kq3 {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Whole number in 32 bits: blanks around it, an optional sign, decimal digits,
// or hexadecimal after "$" or "0x". Throws "'<text>' is not a valid integer value".
std::int32_t parseInteger(const QString& text);

// Decimal number with the point as separator and an optional exponent, blanks
// around it allowed. Throws "'<text>' is not a valid floating point value".
double parseFloat(const QString& text);

} // namespace kq3
