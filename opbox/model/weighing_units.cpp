/*
 * Converts a division between weighing units using a gram factor per unit row, and works out how
 * many decimals a division needs in a unit. Main-unit rows map onto weighing-unit rows through a
 * fixed table. An unknown unit row counts as grams in both display helpers.
 */
#include "opbox/model/weighing_units.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace opbox {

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

int decimalsFor(double divisionGrams, int unitRow) {
    const double e = divisionGrams / gramsPerUnit(unitRow).value_or(1.0);
    // The 1e-9 keeps an exact power of ten from gaining a place: e = 0.001 kg gives 3, e = 0.0005
    // kg gives ceil(3.301) = 4, and e = 10 g gives -1, which is clamped to 0.
    const int d = static_cast<int>(std::ceil(-std::log10(e) - 1e-9));
    return std::clamp(d, 0, kMaxDecimals);
}

bool lastDigitAlwaysZero(double divisionGrams, int unitRow) {
    const double e = divisionGrams / gramsPerUnit(unitRow).value_or(1.0);
    const double steps = e * std::pow(10.0, decimalsFor(divisionGrams, unitRow));
    const double whole = std::round(steps);
    return std::fabs(steps - whole) < 1e-6 * whole && std::fmod(whole, 10.0) == 0.0;
}

} // namespace opbox
