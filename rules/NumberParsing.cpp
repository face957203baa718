/*
 * Parses typed integers and decimals by hand, throwing ConversionError with the tool's messages
 * for any text that is not wholly a number. parseInteger scans the sign, a base prefix and the
 * digits into a 64-bit accumulator. parseFloat first checks the whole text against a fixed decimal
 * grammar and only then converts it with from_chars.
 */
#include "rules/NumberParsing.h"

#include "text/Blanks.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace kq3 {

ConversionError::ConversionError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

[[noreturn]] void notInteger(const QString& text) {
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void notFloat(const QString& text) {
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

} // namespace

std::int32_t parseInteger(const QString& text) {
    const QString t = kq3::trimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, or a sign or prefix with no digits after it, is not a number.
    if (i == t.size())
        notInteger(text);
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            notInteger(text);
        value = value * base + digit;
        // Stopping once past 2^32 keeps the 64-bit accumulator from overflowing on long texts;
        // 2^32 itself still fails the range checks below.
        if (value > std::int64_t{1} << 32)
            notInteger(text);
    }
    if (negative)
        value = -value;
    // Hexadecimal texts may give the full 32-bit pattern, as the runtime allows.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (value < INT32_MIN || value > INT32_MAX)
        notInteger(text);
    return static_cast<std::int32_t>(value);
}

double parseFloat(const QString& text, QChar decimalSeparator) {
    QString t = kq3::trimBlanks(text);
    // A point in a text whose separator is another character is no separator.
    if (decimalSeparator != u'.') {
        if (t.contains(u'.'))
            notFloat(text);
        // With ',' as the separator, "9,81" becomes "9.81" before the grammar check.
        t.replace(decimalSeparator, u'.');
    }
    const QByteArray ascii = t.toLatin1();
    qsizetype i = 0;
    auto digits = [&] {
        qsizetype start = i;
        while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9')
            ++i;
        return i - start;
    };
    if (t.isEmpty() || ascii.size() != t.size())
        notFloat(text);
    if (ascii[i] == '+' || ascii[i] == '-')
        ++i;
    qsizetype mantissaDigits = digits();
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    // ".5" and "5." pass, but a lone point or sign has no digits and is refused.
    if (mantissaDigits == 0)
        notFloat(text);
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
            ++i;
        if (digits() == 0)
            notFloat(text);
    }
    if (i != ascii.size())
        notFloat(text);
    // from_chars ignores the C locale, which the GUI library sets from the user's.
    const char* first = ascii.constData() + (ascii[0] == '+' ? 1 : 0);
    double v = 0;
    const auto [end, ec] = std::from_chars(first, ascii.constData() + ascii.size(), v);
    // A value too large for a double, such as "1e999", comes back from from_chars as an error code
    // and is refused.
    if (ec != std::errc() || end != ascii.constData() + ascii.size() || !std::isfinite(v))
        notFloat(text);
    return v;
}

QChar systemDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    // A locale whose decimal point is not a single character falls back to the point.
    return point.size() == 1 ? point.front() : QChar(u'.');
}

double parseTypedFloat(const QString& text) {
    return parseFloat(text, systemDecimalSeparator());
}

} // namespace kq3
