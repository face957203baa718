#include "verification/LoadText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kq3::verification {
namespace {

constexpr int kMaxDecimals = 6;

// Decimals for a whole number of `step` (in the shown unit).
int decimalsFor(double step) {
    for (int decimals = 0; decimals < kMaxDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return kMaxDecimals;
}

double finestDivision(const Instrument& instrument) {
    double finest = 0;
    for (const PartialRange& range : instrument.ranges)
        if (range.divisionGrams > 0 && (finest == 0 || range.divisionGrams < finest))
            finest = range.divisionGrams;
    return finest > 0 ? finest : 1;
}

QString fixed(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // A small negative error rounded to zero reads as zero.
    if (text.startsWith(u'-') && text.mid(1).remove(u'0').remove(u'.').isEmpty())
        text.remove(0, 1);
    return text;
}

// The shortest text of a number of grams or kilograms, no trailing zeros.
QString shortest(double value) {
    return QString::number(value, 'g', 10);
}

} // namespace

int kilogramDecimals(const Instrument& instrument) {
    return decimalsFor(finestDivision(instrument) / 1000.0);
}

int gramDecimals(const Instrument& instrument) {
    // Errors are whole e; the maximum permissible errors whole halves of e.
    return decimalsFor(finestDivision(instrument) / 2);
}

QString kilogramText(double grams, int decimals) {
    return fixed(grams / 1000.0, decimals);
}

QString gramText(double grams, int decimals) {
    return fixed(grams, decimals);
}

QString divisionsText(const Instrument& instrument, const QString& rangeFormat,
                      const QString& kilogramUnit) {
    if (instrument.ranges.size() == 1)
        return shortest(instrument.ranges.front().divisionGrams) + u" g"_s;
    QStringList parts;
    for (const PartialRange& range : instrument.ranges)
        parts << rangeFormat.arg(shortest(range.divisionGrams) + u" g"_s,
                                 shortest(range.limitGrams / 1000.0) + u' ' + kilogramUnit);
    return parts.join(u", "_s);
}

} // namespace kq3::verification
