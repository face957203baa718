/*
 * Checks the tables that turn the box's unit, capacity and precision rows into grams: unit
 * factors, the main-unit-to-weighing-row map, and the 1-2-5 division series. RangePlan splits a
 * capacity into partial ranges for a precision row, and divisionFor picks the range for a gross
 * weight. The display decimals and the "last digit always zero" flag come from the top division
 * expressed in a display unit. Every lookup outside its table yields an empty optional.
 */
#include "protocol/scale_tables.h"
#include "protocol/weighing_units.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wire;

TEST(WeighingUnits, TrueFactorsInGrams) {
    const std::vector<std::pair<int, double>> cases = {
        {0, 1.0},       {1, 1000.0},        {2, 1e6},        {3, 0.37799364},
        {4, 3.7799364}, {5, 37.799364},     {6, 604.78982},  {7, 60478.982},
        {8, 0.375},     {9, 3.75},          {10, 37.5},      {11, 600.0},
        {12, 60000.0},  {13, 28.349523125}, {14, 453.59237}, {15, 453592.37}};
    // Each row's expected factor is grams per one unit. Rows -1 and 16, just outside the table,
    // give nothing.
    for (auto [row, grams] : cases)
        EXPECT_DOUBLE_EQ(*gramsPerUnit(row), grams) << "row " << row;
    EXPECT_FALSE(gramsPerUnit(16));
    EXPECT_FALSE(gramsPerUnit(-1));
}

TEST(WeighingUnits, MainUnitsMapToWeighingRows) {
    // Indexed by main unit, holding the weighing row. Main unit 0 maps to row 1 (1000 g) and main
    // unit 1 to row 0 (1 g), so the order is not the identity.
    const std::vector<int> expected = {1, 0, 6, 5, 11, 10, 14, 13};
    for (int m = 0; m < kMainUnitCount; ++m)
        EXPECT_EQ(*weighingUnitOfMainUnit(m), expected[std::size_t(m)]) << "main unit " << m;
    EXPECT_FALSE(weighingUnitOfMainUnit(8));
}

TEST(ScaleTables, DivisionStepsFollowTheOneTwoFiveSeries) {
    // divisionStepAtLeast rounds up to the next member of 1, 2 or 5 times a power of ten, keeping
    // an exact member: 0.25 gives 0.5, and 10/3 gives 5. divisionStepBelow returns the next member
    // strictly below: 5 gives 2, and 1 gives 0.5.
    EXPECT_DOUBLE_EQ(divisionStepAtLeast(5.0), 5.0);
    EXPECT_DOUBLE_EQ(divisionStepAtLeast(0.25), 0.5);
    EXPECT_DOUBLE_EQ(divisionStepAtLeast(2.5), 5.0);
    EXPECT_DOUBLE_EQ(divisionStepAtLeast(10.0 / 3), 5.0);
    EXPECT_DOUBLE_EQ(divisionStepAtLeast(100000.0), 100000.0);
    EXPECT_DOUBLE_EQ(divisionStepBelow(5.0), 2.0);
    EXPECT_DOUBLE_EQ(divisionStepBelow(1.0), 0.5);
    EXPECT_DOUBLE_EQ(divisionStepBelow(0.02), 0.01);
}

struct PlanCase {
    int capacityRow;
    int precisionRow;
    std::vector<WeighingRange> ranges;
    int unitRow;
    int decimals; // of the top range's e in that unit
    bool lastDigitZero;
};

TEST(ScaleTables, CapacityAndPrecisionGiveRangesAndDecimals) {
    const std::vector<PlanCase> cases = {
        {7, 5, {{30000, 5}}, 1, 3, false},                         // 30 kg, 6000 e
        {7, 1, {{30000, 10}}, 1, 2, false},                        // 30 kg, 3000 e
        {7, 1, {{30000, 10}}, 0, 0, true},                         // 10 g shown in grams
        {7, 2, {{6000, 2}, {15000, 5}, {30000, 10}}, 1, 2, false}, // 3 ranges
        {6, 0, {{12000, 2}, {15000, 5}}, 1, 3, false},             // 2 ranges, 15 kg
        {2, 6, {{60, 0.002}, {150, 0.005}, {300, 0.01}, {600, 0.02}}, 0, 2, false},
        {0, 9, {{150, 0.005}}, 0, 3, false},
        {3, 4, {{1500, 0.1}}, 0, 1, false},
        {20, 1, {{600000000, 200000}}, 2, 1, false}, // 600 t in tonnes
        {7, 5, {{30000, 5}}, 14, 2, false},          // 5 g in pounds
    };
    // Worked row: capacity row 7 is 30000 g, and precision row 5 gives one range with e = 5 g. In
    // kg that is 0.005, so 3 decimals. Precision row 1 gives e = 10 g, which shown in grams needs
    // 0 decimals and ends in zero. In pounds, 5 g is about 0.011, so 2 decimals.
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity row " + std::to_string(c.capacityRow) + ", precision row " +
                     std::to_string(c.precisionRow));
        // Dereferencing the lookups relies on every case using rows inside the tables.
        const RangePlan plan(*capacityGrams(c.capacityRow), *precisionClass(c.precisionRow));
        ASSERT_EQ(plan.ranges().size(), c.ranges.size());
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_DOUBLE_EQ(plan.ranges()[i].limitGrams, c.ranges[i].limitGrams);
            EXPECT_DOUBLE_EQ(plan.ranges()[i].divisionGrams, c.ranges[i].divisionGrams);
        }
        EXPECT_EQ(decimalsFor(plan.topDivision(), c.unitRow), c.decimals);
        EXPECT_EQ(lastDigitAlwaysZero(plan.topDivision(), c.unitRow), c.lastDigitZero);
    }
}

TEST(ScaleTables, MultiRangeDivisionFollowsTheGrossWeight) {
    // divisionFor goes by the size of the gross weight. 6000 is still the first range's top, 6001
    // moves on, and -7000 counts as 7000. A weight above Max keeps the top division.
    const RangePlan plan(30000, *precisionClass(2));
    EXPECT_DOUBLE_EQ(plan.divisionFor(0), 2);
    EXPECT_DOUBLE_EQ(plan.divisionFor(6000), 2);
    EXPECT_DOUBLE_EQ(plan.divisionFor(6001), 5);
    EXPECT_DOUBLE_EQ(plan.divisionFor(-7000), 5);
    EXPECT_DOUBLE_EQ(plan.divisionFor(29000), 10);
    EXPECT_DOUBLE_EQ(plan.divisionFor(40000), 10);
}

TEST(ScaleTables, TablesHaveTheirRowsAndNoMore) {
    EXPECT_EQ(*capacityGrams(0), 150);
    EXPECT_EQ(*capacityGrams(3), 1500);
    EXPECT_EQ(*capacityGrams(20), 600000000);
    EXPECT_FALSE(capacityGrams(21));
    EXPECT_FALSE(precisionClass(10));
    EXPECT_FALSE(precisionClass(-1));
}
