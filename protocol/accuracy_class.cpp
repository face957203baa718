/*
 * Maps a scale's division count to an accuracy class, and gives per-class minimum divisions and
 * the load bands of the maximum permissible error in divisions.
 */
#include "protocol/accuracy_class.h"

#include <cmath>

namespace wire {

namespace {

constexpr int kClassIIIMaxDivisions = 10000;
constexpr double kClassIIFineDivisionGrams = 0.05;

} // namespace

AccuracyClass accuracyClassFor(int divisionsPerRange) {
    // Only II or III come out: 10000 divisions is still III, and 10001 is II.
    return divisionsPerRange > kClassIIIMaxDivisions ? AccuracyClass::II : AccuracyClass::III;
}

double minimumDivisions(AccuracyClass accuracy, double firstDivisionGrams) {
    switch (accuracy) {
    case AccuracyClass::I:
        return 100;
    case AccuracyClass::II:
        return firstDivisionGrams > kClassIIFineDivisionGrams ? 50 : 20;
    case AccuracyClass::III:
        return 20;
    case AccuracyClass::IIII:
        return 10;
    }
    // Reached only for a value outside the four enumerators.
    return 20;
}

ErrorBands errorBands(AccuracyClass accuracy) {
    switch (accuracy) {
    case AccuracyClass::I:
        return {50000, 200000};
    case AccuracyClass::II:
        return {5000, 20000};
    case AccuracyClass::III:
        return {500, 2000};
    case AccuracyClass::IIII:
        return {50, 200};
    }
    return {500, 2000};
}

double maximumPermissibleErrorDivisions(AccuracyClass accuracy, double loadDivisions) {
    const double m = std::fabs(loadDivisions);
    const ErrorBands bands = errorBands(accuracy);
    // Class III at 1200 divisions is above 500 and within 2000, so the result is 1.0; the sign of
    // the load is ignored.
    if (m <= bands.half)
        return 0.5;
    if (m <= bands.one)
        return 1.0;
    return 1.5;
}

} // namespace wire
