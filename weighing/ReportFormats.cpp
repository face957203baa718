/*
 * Turns the fields of the box's reports into display texts and message choices: weights in fixed
 * or general notation, one message per status bit, the single-figure display text, the tare
 * permission and the status caption of the text protocol. Each function works only from its
 * arguments, so the window's handlers call them and write what they return.
 */
#include "weighing/ReportFormats.h"

#include "rules/NumberParsing.h"
#include "text/Blanks.h"
#include "wegrix/include/wegrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kq3 {

// A count outside 0..kMaxDecimals falls back to general format. Otherwise the value is shown in
// fixed point, so 1.5 with 3 decimals and unit "kg" gives "1.500kg".
QString formatWeight(double value, int decimals, const QString& unitTitle) {
    if (decimals < 0 || decimals > kMaxDecimals)
        return formatGeneral(value) + unitTitle;
    return QString::number(value, 'f', decimals) + unitTitle;
}

QString unknownUnitTitle(int unitIndex) {
    return QStringLiteral("[unit %1]").arg(unitIndex);
}

// Prints the value in %e form with 15 significant digits, keeps the digits and the exponent apart,
// then rebuilds the text. For example, 1234.5 prints as "1.23450000000000e+03", giving exponent 3
// and digits trimmed to "12345", so the result is "1234.5".
QString formatGeneral(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Zero must return early: its digits trim to "0" and its magnitude is below 0.00001, so the
    // code below would print "0E0".
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits, then the digits and the decimal exponent apart.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s(buf);
    const auto ePos = s.find('e');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (s[i] >= '0' && s[i] <= '9')
            digits += s[i];
    // Trailing zeros are dropped, but at least one digit always stays.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const std::string sign = value < 0 ? "-" : "";

    // An exponent of 15 or more means 16 or more integer digits. So 1.5e20 gives "1.5E20" and 1e-6
    // gives "1E-6".
    if (exponent >= 15 || std::fabs(value) < 0.00001) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
        return QString::fromStdString(out);
    }
    std::string out;
    if (exponent < 0) {
        // After the point come -exponent-1 zeros. For example, 0.00012 has exponent -4, so the
        // text is "0." followed by "000" and "12".
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto intDigits = static_cast<std::size_t>(exponent) + 1;
        // Fewer significant digits than integer places are padded with zeros, so 1500 (digits
        // "15", 4 places) gives "1500".
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return QString::fromStdString(sign + out);
}

// For example, status 3 gives Stable and Overflow on panels 0 and 1, and the clear-bit message on
// panels 2 to 6.
StatusPanels statusPanels(int status) {
    // Panel i shows bit i: the message when set, then the one when clear.
    using enum Message;
    static constexpr Message kSetClear[7][2] = {{Stable, Unstable},
                                                {Overflow, NoOverflow},
                                                {NotZeroedAtPowerOn, ZeroedAtPowerOn},
                                                {BelowMinimumRange, AboveMinimumRange},
                                                {SoftUnlockedNow, NotSoftUnlockedNow},
                                                {HardUnlockedNow, NotHardUnlockedNow},
                                                {LowestDigitAlwaysZero, LowestDigitMayBeNonZero}};
    StatusPanels p;
    for (int bit = 0; bit < 7; ++bit)
        p.messages[static_cast<std::size_t>(bit)] = kSetClear[bit][(status >> bit) & 1 ? 0 : 1];
    p.stable = (status & WG_STATUS_STABLE) != 0;
    p.overflow = (status & WG_STATUS_OVERFLOW) != 0;
    return p;
}

QString ledText(const QString& stateText, const QString& headText, const QString& valueText,
                const QString& tailText) {
    // State "F" shows dashes whatever the three pieces hold.
    if (stateText == QLatin1String("F"))
        return kFaultDashes;
    return kq3::trimBlanks(headText + valueText + tailText);
}

// For example, state "U" with value "-0.5" allows tare, "U" with "1.2" refuses it, and state "S"
// allows it whatever the value is.
std::optional<bool> tareAllowedAfter(int indicators, const QString& stateText,
                                     const QString& valueText) {
    if ((indicators & WG_INDICATOR_TARE) == 0)
        return std::nullopt;
    if (stateText != QLatin1String("U"))
        return true;
    try {
        return kq3::parseFloat(valueText) <= 0;
    } catch (const kq3::ConversionError&) {
        return false;
    }
}

// Any state text other than F, S or U leaves the caption as it was.
std::optional<Message> weightStatusMessage(const QString& stateText) {
    if (stateText == QLatin1String("F"))
        return Message::TextOverflowOrNotZeroed;
    if (stateText == QLatin1String("S"))
        return Message::TextStable;
    if (stateText == QLatin1String("U"))
        return Message::TextUnstable;
    return std::nullopt;
}

} // namespace kq3
