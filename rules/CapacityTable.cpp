/*
 * Formats a capacity in grams as a label, choosing the unit by size.
 */
#include "rules/CapacityTable.h"

#include <QLocale>

namespace kq3 {

QString capacityLabel(std::int32_t grams) {
    if (grams < 1000) {
        return QString::number(grams) + QLatin1Char('g');
    }
    // The shortest form drops trailing zeros: 2000 g gives "2Kg", 1500 g gives "1.5Kg".
    const auto shortest = [](double value) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    };
    if (grams < 1000000) {
        return shortest(grams / 1000.0) + QStringLiteral("Kg");
    }
    return shortest(grams / 1000000.0) + QLatin1Char('T');
}

} // namespace kq3
