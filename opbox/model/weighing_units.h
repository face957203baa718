// The 16 weighing units with their true factors, the 8 main units that can be
// chosen, and how a division e shows in a unit.
#pragma once

#include <optional>

namespace opbox {

inline constexpr int kWeighingUnitCount = 16;
inline constexpr int kMainUnitCount = 8;
// Decimals are capped so that a tiny e in a large unit still fits the report.
inline constexpr int kMaxDecimals = 9;

// Grams in one unit of weighing-unit row 0..15; nullopt outside.
std::optional<double> gramsPerUnit(int unitRow);

// Weighing-unit row of main-unit row 0..7 (kg, g, HK catty, HK tael, TW catty,
// TW tael, lb, oz); nullopt outside.
std::optional<int> weighingUnitOfMainUnit(int mainUnitRow);

// Digits after the point needed to show steps of e grams in the unit: the
// fewest that resolve e (0 for e of 1 g or more in grams).
int decimalsFor(double divisionGrams, int unitRow);

// True when the lowest shown digit can only be 0: e in the unit, at those
// decimals, is a whole multiple of 10 (e = 10 g shown in grams).
bool lastDigitAlwaysZero(double divisionGrams, int unitRow);

} // namespace opbox
