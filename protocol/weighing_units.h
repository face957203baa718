// The 16 weighing units with their true factors, the 8 main units that can be
// chosen, and how a division e shows in a unit. One table for the box and the
// tool.
#pragma once

#include <optional>

namespace wire {

inline constexpr int kWeighingUnitCount = 16;
inline constexpr int kMainUnitCount = 8;
// Decimals are capped so that a tiny e in a large unit still fits the report.
inline constexpr int kMaxDecimals = 9;

// Grams in one unit of weighing-unit row 0..15; nullopt outside.
std::optional<double> gramsPerUnit(int unitRow);

// Weighing-unit row of main-unit row 0..7 (kg, g, HK catty, HK tael, TW catty,
// TW tael, lb, oz); nullopt outside.
std::optional<int> weighingUnitOfMainUnit(int mainUnitRow);

// How a division of e grams shows in a unit: the unit's own interval, the
// smallest 1, 2 or 5 x 10^k of the unit not finer than e, and the fewest
// decimals that resolve it. Every shown value is a whole number of intervals,
// so the last digit moves in even steps in every unit.
struct UnitDivision {
    double step;
    int decimals;
};
UnitDivision unitDivision(double divisionGrams, int unitRow);

// Digits after the point of the unit's interval (0 for e of 1 g or more in grams).
int decimalsFor(double divisionGrams, int unitRow);

// `grams` in the unit, rounded once to the unit's interval of e; never -0.
double roundedInUnit(double grams, double divisionGrams, int unitRow);

// True when the lowest shown digit can only be 0: the unit's interval, at its
// decimals, is a whole multiple of 10 (e = 10 g shown in grams).
bool lastDigitAlwaysZero(double divisionGrams, int unitRow);

} // namespace wire
