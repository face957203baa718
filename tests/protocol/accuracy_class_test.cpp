/*
 * Tests the accuracy-class rules from the protocol's scale tables: which class a number of
 * divisions needs, the minimum capacity in divisions for a class and first division, and the
 * maximum permissible error as the load grows. Expected values are written out as tables, so
 * moving a band boundary shows up as a single failing case.
 */
#include "protocol/accuracy_class.h"
#include "protocol/scale_tables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wire;

// 10000 divisions is still class III and 10001 is class II, so the boundary belongs to class III.
TEST(AccuracyClass, PrecisionRowsNeedClassTwoAboveTenThousandDivisions) {
    EXPECT_EQ(accuracyClassFor(3000), AccuracyClass::III);
    EXPECT_EQ(accuracyClassFor(10000), AccuracyClass::III);
    EXPECT_EQ(accuracyClassFor(10001), AccuracyClass::II);
    EXPECT_EQ(accuracyClassFor(30000), AccuracyClass::II);
    // The documented class of every precision row.
    const std::vector<AccuracyClass> byRow = {
        AccuracyClass::III, AccuracyClass::III, AccuracyClass::III, AccuracyClass::II,
        AccuracyClass::II,  AccuracyClass::III, AccuracyClass::II,  AccuracyClass::II,
        AccuracyClass::II,  AccuracyClass::II};
    // Every row is planned at the same 30000 capacity, so any difference in class comes from the
    // row alone; byRow gives one expected class per row, in order.
    for (int row = 0; row < kPrecisionClassCount; ++row)
        EXPECT_EQ(RangePlan(30000, *precisionClass(row)).accuracy(),
                  byRow[static_cast<std::size_t>(row)])
            << "precision row " << row;
}

TEST(AccuracyClass, MinimumCapacityByClassAndFirstDivision) {
    struct Case {
        AccuracyClass accuracy;
        double firstDivisionGrams;
        double divisions;
    };
    // Among these cases only class II depends on the first division: 20 divisions at 0.01 g and
    // 0.05 g, 50 at 0.1 g. Class III gives 20 at both 0.1 g and 10 g.
    const std::vector<Case> cases = {
        {AccuracyClass::I, 0.001, 100}, {AccuracyClass::II, 0.01, 20},
        {AccuracyClass::II, 0.05, 20},  {AccuracyClass::II, 0.1, 50},
        {AccuracyClass::III, 0.1, 20},  {AccuracyClass::III, 10, 20},
        {AccuracyClass::IIII, 5, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(minimumDivisions(c.accuracy, c.firstDivisionGrams), c.divisions)
            << "class " << static_cast<int>(c.accuracy) << ", e1 " << c.firstDivisionGrams;
}

TEST(AccuracyClass, ErrorStepsUpJustPastEachBand) {
    struct Case {
        AccuracyClass accuracy;
        double half; // last load of 0.5 e
        double one;  // last load of 1 e
    };
    // half and one are the last loads of each band. For class III the error is 0.5 e up to 500, 1
    // e above 500 up to 2000, and 1.5 e beyond 2000.
    const std::vector<Case> cases = {{AccuracyClass::I, 50000, 200000},
                                     {AccuracyClass::II, 5000, 20000},
                                     {AccuracyClass::III, 500, 2000},
                                     {AccuracyClass::IIII, 50, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE("class " + std::to_string(static_cast<int>(c.accuracy)));
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, 0), 0.5);
        // Band ends are inclusive, and negative loads fall into the same bands as their magnitude.
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, c.half), 0.5);
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, -c.half), 0.5);
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, c.half + 0.5), 1.0);
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, c.one), 1.0);
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, c.one + 0.5), 1.5);
        EXPECT_DOUBLE_EQ(maximumPermissibleErrorDivisions(c.accuracy, -(c.one + 0.5)), 1.5);
    }
}
