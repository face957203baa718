// Loads and errors as a verification run shows them: loads in kilograms with
// the decimals of the instrument's finest interval, errors in grams.
#pragma once

#include "rules/VerificationPlan.h"

#include <QString>

namespace kq3::verification {

// Decimals that show a whole number of the finest e in kilograms, and of
// half the finest e (the steps of the maximum permissible errors) in grams.
int kilogramDecimals(const Instrument& instrument);
int gramDecimals(const Instrument& instrument);

// "7.50" for 7500 g at two decimals; never "-0".
QString kilogramText(double grams, int decimals);
QString gramText(double grams, int decimals);

// The e of each partial range with the load it reaches: "10 g", or
// "1 g (3 kg), 2 g (6 kg)" for a multi-interval instrument; `rangeFormat` is
// the row RangeText ("%1 (to %2)").
QString divisionsText(const Instrument& instrument, const QString& rangeFormat,
                      const QString& kilogramUnit);

} // namespace kq3::verification
