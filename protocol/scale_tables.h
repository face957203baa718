// The box's fixed tables: the 10 precision classes and the weighing ranges
// (division e per range) they give with a capacity of protocol/capacities.h.
// One table for the box and the tool.
#pragma once

#include "protocol/accuracy_class.h"
#include "protocol/capacities.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wire {

inline constexpr int kPrecisionClassCount = 10;

struct PrecisionClass {
    int ranges;            // 1 = single range, 2..4 = multi-range
    int divisionsPerRange; // n: every range holds at most n divisions
    std::string_view description;
};

// Precision class of row 0..9; nullopt outside.
std::optional<PrecisionClass> precisionClass(int row);

// Smallest value of the 1-2-5 series (..., 0.1, 0.2, 0.5, 1, 2, 5, 10, ...) not below x > 0.
double divisionStepAtLeast(double x);
// Largest value of the 1-2-5 series strictly below e > 0.
double divisionStepBelow(double e);

struct WeighingRange {
    double limitGrams;    // the range covers gross weights up to this limit
    double divisionGrams; // its scale interval e
};

// The weighing ranges of a capacity and precision class, lowest range first; the
// last range ends at the capacity. The top range's e is the 1-2-5 step at least
// capacity / n; every lower range takes the next smaller step and ends at n of
// its own divisions.
class RangePlan {
public:
    RangePlan(double capacityGrams, PrecisionClass precision);

    double capacity() const { return capacity_; }
    const std::vector<WeighingRange>& ranges() const { return ranges_; }
    // e of the range that holds |gross|; above the capacity the top range's.
    double divisionFor(double grossGrams) const;
    double firstDivision() const { return ranges_.front().divisionGrams; }
    double topDivision() const { return ranges_.back().divisionGrams; }
    // Max1: where the first partial range ends (the capacity on a single range).
    double firstRangeLimit() const { return ranges_.front().limitGrams; }
    bool multiInterval() const { return ranges_.size() > 1; }
    AccuracyClass accuracy() const { return accuracy_; }

private:
    double capacity_;
    AccuracyClass accuracy_;
    std::vector<WeighingRange> ranges_;
};

} // namespace wire
