/*
 * Holds the ten precision classes and derives weighing ranges from a capacity and a class. The two
 * 1-2-5 step helpers give the top range's division and then each smaller division for the ranges
 * below it. RangePlan builds the ranges from the top down, stores them lowest first, and
 * divisionFor searches them in that order.
 */
#include "protocol/scale_tables.h"

#include <array>
#include <cmath>

namespace wire {

namespace {

// n per range by precision word: low 3000, medium 6000, high 15000, very high
// 30000; the plain three-range class is a retail class with 3000 per range.
constexpr std::array<PrecisionClass, kPrecisionClassCount> kClasses = {{
    {2, 6000, "2 ranges, medium precision"},
    {1, 3000, "single range, low precision"},
    {3, 3000, "3 ranges"},
    {2, 15000, "2 ranges, high precision"},
    {1, 15000, "single range, high precision"},
    {1, 6000, "single range, medium precision"},
    {4, 30000, "4 ranges, very high precision"},
    {3, 30000, "3 ranges, very high precision"},
    {2, 30000, "2 ranges, very high precision"},
    {1, 30000, "single range, very high precision"},
}};

// Relative slack so that 5.0000000001 still counts as the step 5.
constexpr double kStepSlack = 1e-9;

} // namespace

std::optional<PrecisionClass> precisionClass(int row) {
    if (row < 0 || row >= kPrecisionClassCount)
        return std::nullopt;
    return kClasses[static_cast<std::size_t>(row)];
}

double divisionStepAtLeast(double x) {
    // Starts at the power of ten at or below x; x = 3.3 gives decade 1, rejects 1 and 2, and
    // returns 5.
    double decade = std::pow(10.0, std::floor(std::log10(x)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0}) {
            if (m * decade >= x * (1 - kStepSlack))
                return m * decade;
        }
        decade *= 10;
    }
}

double divisionStepBelow(double e) {
    // Starts one decade above e so no candidate is missed: for e = 5 it tries 50, 20, 10, then 5
    // (not below) and returns 2.
    double decade = std::pow(10.0, std::floor(std::log10(e)) + 1);
    for (;;) {
        for (double m : {5.0, 2.0, 1.0}) {
            if (m * decade < e * (1 - kStepSlack))
                return m * decade;
        }
        decade /= 10;
    }
}

RangePlan::RangePlan(double capacityGrams, PrecisionClass precision)
    : capacity_(capacityGrams), accuracy_(accuracyClassFor(precision.divisionsPerRange)) {
    const double n = precision.divisionsPerRange;
    std::vector<WeighingRange> topDown;
    // Class {2, 6000} with 30000 g: 30000 / 6000 = 5 gives e = 5 up to 30000 g, then e = 2 up to
    // 12000 g.
    double e = divisionStepAtLeast(capacityGrams / n);
    topDown.push_back({capacityGrams, e});
    for (int i = 1; i < precision.ranges; ++i) {
        e = divisionStepBelow(e);
        topDown.push_back({e * n, e});
    }
    // Reversed so ranges_ runs lowest first, which the first-match search in divisionFor depends
    // on.
    ranges_.assign(topDown.rbegin(), topDown.rend());
}

double RangePlan::divisionFor(double grossGrams) const {
    // Uses the magnitude, so a negative gross gets the same e as its positive.
    const double g = std::fabs(grossGrams);
    for (const auto& r : ranges_) {
        if (g <= r.limitGrams)
            return r.divisionGrams;
    }
    // ranges_ always holds at least the top range, so back() has an element here.
    return ranges_.back().divisionGrams;
}

} // namespace wire
