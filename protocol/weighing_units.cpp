/*
 * Expresses gram divisions and weights in a chosen weighing unit. unitDivision does the core work,
 * turning e grams into the unit's 1-2-5 interval and its decimals, and decimalsFor, roundedInUnit
 * and lastDigitAlwaysZero all build on it. An unknown unit row falls back to a factor of 1, so
 * values stay in grams.
 */
#include "protocol/weighing_units.h"

#include "protocol/scale_tables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wire {

namespace {

constexpr std::array<double, kWeighingUnitCount> kGramsPerUnit = {
    1.0,          // g
    1000.0,       // kg
    1e6,          // t
    0.37799364,   // HK fen
    3.7799364,    // HK qian
    37.799364,    // HK tael
    604.78982,    // HK catty
    60478.982,    // HK picul
    0.375,        // TW fen
    3.75,         // TW qian
    37.5,         // TW tael
    600.0,        // TW catty
    60000.0,      // TW picul
    28.349523125, // ounce
    453.59237,    // pound
    453592.37,    // kilopound
};

constexpr std::array<int, kMainUnitCount> kMainToWeighing = {1, 0, 6, 5, 11, 10, 14, 13};

} // namespace

std::optional<double> gramsPerUnit(int unitRow) {
    if (unitRow < 0 || unitRow >= kWeighingUnitCount)
        return std::nullopt;
    return kGramsPerUnit[static_cast<std::size_t>(unitRow)];
}

std::optional<int> weighingUnitOfMainUnit(int mainUnitRow) {
    if (mainUnitRow < 0 || mainUnitRow >= kMainUnitCount)
        return std::nullopt;
    return kMainToWeighing[static_cast<std::size_t>(mainUnitRow)];
}

UnitDivision unitDivision(double divisionGrams, int unitRow) {
    // e = 5 g in kg is 0.005, already a step, giving 3 decimals; in lb it is 0.01102, which rises
    // to the step 0.02.
    const double step = divisionStepAtLeast(divisionGrams / gramsPerUnit(unitRow).value_or(1.0));
    // The 1e-9 stops rounding error in log10 from adding a decimal to an exact power of ten, so
    // 0.001 gives 3.
    const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return {step, std::clamp(d, 0, kMaxDecimals)};
}

int decimalsFor(double divisionGrams, int unitRow) {
    return unitDivision(divisionGrams, unitRow).decimals;
}

double roundedInUnit(double grams, double divisionGrams, int unitRow) {
    const auto [step, decimals] = unitDivision(divisionGrams, unitRow);
    // Counts whole intervals first, so the result is always a multiple of the step: 1234.6 g with
    // e = 5 g in kg is 246.92, rounded to 247 intervals, giving 1.235.
    const double steps = std::round(grams / gramsPerUnit(unitRow).value_or(1.0) / step);
    // The second rounding at the decimals removes binary noise left by steps * step.
    const double scale = std::pow(10.0, decimals);
    // Adding +0 turns a rounded -0 into +0, which hosts print without a sign.
    return std::round(steps * step * scale) / scale + 0.0;
}

bool lastDigitAlwaysZero(double divisionGrams, int unitRow) {
    const auto [step, decimals] = unitDivision(divisionGrams, unitRow);
    const double steps = step * std::pow(10.0, decimals);
    const double whole = std::round(steps);
    // The first test requires the interval to be whole at its decimals. e = 10 g in grams gives
    // 10, so the result is true; e = 20 g in kg gives 0.02 at 2 decimals, which is 2, so the
    // result is false.
    return std::fabs(steps - whole) < 1e-6 * whole && std::fmod(whole, 10.0) == 0.0;
}

} // namespace wire
