/*
 * Maps an instrument's division count to its accuracy class, and gives that class's minimum
 * capacity and its maximum permissible error per load, all in divisions.
 */
#include "opbox/model/accuracy_class.h"

#include <cmath>

namespace opbox {

namespace {

constexpr int kMediumClassMaxDivisions = 10000;
constexpr double kSpecialClassFineDivisionGrams = 0.05;

} // namespace

AccuracyClass accuracyClassFor(int divisionsPerRange) {
    // Exactly 10 000 divisions still falls into the medium class.
    return divisionsPerRange > kMediumClassMaxDivisions ? AccuracyClass::Special
                                                        : AccuracyClass::Medium;
}

double minimumDivisions(AccuracyClass accuracy, double firstDivisionGrams) {
    // Only a special-class instrument whose first division is coarser than 0.05 g needs 50
    // divisions; every other case needs 20.
    if (accuracy == AccuracyClass::Special && firstDivisionGrams > kSpecialClassFineDivisionGrams)
        return 50;
    return 20;
}

double maximumPermissibleErrorDivisions(AccuracyClass accuracy, double loadDivisions) {
    // The sign is dropped, so a negative load has the same limits. For example, 1500 divisions in
    // the medium class lies past 500 but within 2000, giving 1.0.
    const double m = std::fabs(loadDivisions);
    const double first = accuracy == AccuracyClass::Special ? 5000 : 500;
    const double second = accuracy == AccuracyClass::Special ? 20000 : 2000;
    if (m <= first)
        return 0.5;
    if (m <= second)
        return 1.0;
    return 1.5;
}

} // namespace opbox
