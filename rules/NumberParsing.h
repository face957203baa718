// Conversion of typed texts to numbers, with the tool's error messages.
//
// A text that is not a number ends the handler that reads it: the handler's
// guard catches ConversionError and shows the application's error box.
#pragma once

#include <QChar>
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

// Decimal number with `decimalSeparator` between its whole and fractional
// digits and an optional exponent, blanks around it allowed. The box's own
// texts use the point; what a technician types uses the system's separator.
// Throws "'<text>' is not a valid floating point value".
double parseFloat(const QString& text, QChar decimalSeparator = u'.');

// The decimal separator of the user's system settings.
QChar systemDecimalSeparator();

// A typed decimal number, read with the system's decimal separator.
double parseTypedFloat(const QString& text);

} // namespace kq3
