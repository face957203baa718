/*
 * Checks the verification rules. An Instrument is an accuracy class with ascending partial ranges
 * of limit and interval e. maximumPermissibleErrorGrams gives the allowed error at a load from the
 * e of that load's own range, and boxInstrument builds an Instrument from the protocol's table
 * rows. A Plan holds test loads, an up-and-down flag and a repeatability load and count.
 * validatePlan names the first fault, steps() orders the loadings, parseLoads reads
 * comma-separated grams and defaultPlan proposes quarters of Max. coarserThanE reports a display
 * unit whose interval exceeds e.
 */
#include "rules/VerificationPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kq3::verification;

namespace {

// A one-range instrument whose only partial range runs to max with interval e.
Instrument single(AccuracyClass accuracy, double max, double e) {
    return Instrument{accuracy, {{max, e}}};
}

// Class III, 2 g to 6 kg, 5 g to 15 kg, 10 g to 30 kg.
Instrument threeRanges() {
    return Instrument{AccuracyClass::III, {{6000, 2}, {15000, 5}, {30000, 10}}};
}

// Renders a Step as "kind grams", adding " #n" only for a non-zero repetition, so whole step lists
// compare as strings. The kinds array follows the enum's order.
std::string describe(const Step& s) {
    const char* kinds[] = {"up", "down", "unload", "repeat"};
    return std::string(kinds[static_cast<int>(s.kind)]) + " " +
           std::to_string(static_cast<long long>(s.nominalGrams)) +
           (s.repetition ? " #" + std::to_string(s.repetition) : "");
}

std::vector<std::string> describe(const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps)
        out.push_back(describe(s));
    return out;
}

} // namespace

// The error is 0.5 e, 1 e or 1.5 e, and a load exactly on a band edge stays in the lower band.
// Class III with e = 5 g: 2500 g is 500 e, giving 2.5 g; 2505 g is 501 e, giving 5 g; past 2000 e
// it is 7.5 g. Negative loads count by size. Multi-interval: 1002 g is 501 e1 of 2 g, giving 2 g.
// 6005 g falls in the second range at 1201 e2, giving 5 g.
TEST(MaximumPermissibleError, StepsUpJustPastEachBandEdge) {
    struct Case {
        const char* what;
        Instrument instrument;
        double load;
        double mpe;
    };
    const Instrument classI = single(AccuracyClass::I, 300, 0.001);
    const Instrument classII = single(AccuracyClass::II, 3000, 0.1);
    const Instrument classIII = single(AccuracyClass::III, 30000, 5);
    const Instrument classIIII = single(AccuracyClass::IIII, 3000, 10);
    const std::vector<Case> cases = {
        // Class I: 50 000 e and 200 000 e of 1 mg.
        {"I zero", classI, 0, 0.0005},
        {"I on first edge", classI, 50, 0.0005},
        {"I past first edge", classI, 50.001, 0.001},
        {"I on second edge", classI, 200, 0.001},
        {"I past second edge", classI, 200.001, 0.0015},
        // Class II: 5 000 e and 20 000 e of 0.1 g (500 g / 0.1 g is not exact in binary).
        {"II on first edge", classII, 500, 0.05},
        {"II past first edge", classII, 500.1, 0.1},
        {"II on second edge", classII, 2000, 0.1},
        {"II past second edge", classII, 2000.1, 0.15},
        // Class III: 500 e and 2 000 e of 5 g.
        {"III on first edge", classIII, 2500, 2.5},
        {"III past first edge", classIII, 2505, 5},
        {"III on second edge", classIII, 10000, 5},
        {"III past second edge", classIII, 10005, 7.5},
        {"III at Max", classIII, 30000, 7.5},
        {"III below zero", classIII, -2500, 2.5},
        {"III below zero, past edge", classIII, -2505, 5},
        // Class IIII: 50 e and 200 e of 10 g.
        {"IIII on first edge", classIIII, 500, 5},
        {"IIII past first edge", classIIII, 510, 10},
        {"IIII on second edge", classIIII, 2000, 10},
        {"IIII past second edge", classIIII, 2010, 15},
        // Multi-interval: the load in e of its own partial range.
        {"3 ranges, 500 e1", threeRanges(), 1000, 1},
        {"3 ranges, 501 e1", threeRanges(), 1002, 2},
        {"3 ranges, top of first range", threeRanges(), 6000, 3},
        {"3 ranges, into second range", threeRanges(), 6005, 5},
        {"3 ranges, 2000 e2", threeRanges(), 10000, 5},
        {"3 ranges, 2001 e2", threeRanges(), 10005, 7.5},
        {"3 ranges, top of second range", threeRanges(), 15000, 7.5},
        {"3 ranges, into top range", threeRanges(), 15010, 10},
        {"3 ranges, 2000 e3", threeRanges(), 20000, 10},
        {"3 ranges, Max", threeRanges(), 30000, 15},
    };
    // A tolerance is needed because loads such as 500.1 or 50.001 have no exact binary value.
    for (const auto& c : cases)
        EXPECT_NEAR(maximumPermissibleErrorGrams(c.instrument, c.load), c.mpe, 1e-12) << c.what;
}

TEST(MaximumPermissibleError, PartialRangeFollowsTheLoad) {
    // The partial range is chosen by the size of the load, and anything past a limit moves up a
    // range. Beyond Max stays in the top range, and capacityGrams is the top limit.
    const Instrument i = threeRanges();
    EXPECT_DOUBLE_EQ(i.divisionFor(0), 2);
    EXPECT_DOUBLE_EQ(i.divisionFor(6000), 2);
    EXPECT_DOUBLE_EQ(i.divisionFor(6000.5), 5);
    EXPECT_DOUBLE_EQ(i.divisionFor(-7000), 5);
    EXPECT_DOUBLE_EQ(i.divisionFor(30000), 10);
    EXPECT_DOUBLE_EQ(i.divisionFor(31000), 10);
    EXPECT_DOUBLE_EQ(i.capacityGrams(), 30000);
}

TEST(AccuracyClassNames, NamedInAnyCase) {
    // Names are matched ignoring case and surrounding spaces, so " Ii " is II.
    const std::vector<std::pair<const char*, AccuracyClass>> cases = {{"I", AccuracyClass::I},
                                                                      {"ii", AccuracyClass::II},
                                                                      {"III", AccuracyClass::III},
                                                                      {"iiii", AccuracyClass::IIII},
                                                                      {" Ii ", AccuracyClass::II}};
    for (auto [name, accuracy] : cases) {
        const auto named = accuracyClassNamed(name);
        ASSERT_TRUE(named) << name;
        EXPECT_EQ(*named, accuracy) << name;
    }
    // Every unrecognised name fails with a message that contains the list of accepted names.
    for (const char* bad : {"", "IV", "IIIII", "3", "medium"}) {
        const auto named = accuracyClassNamed(bad);
        ASSERT_FALSE(named) << bad;
        EXPECT_NE(named.error().find("use I, II, III or IIII"), std::string::npos);
    }
    EXPECT_EQ(accuracyClassName(AccuracyClass::IIII), "IIII");
    EXPECT_EQ(accuracyClassName(AccuracyClass::II), "II");
}

TEST(SingleRange, RefusesAnIntervalThatCannotBe) {
    // singleRange refuses a Max of 0, an e of 0 and an e above Max, each with a message naming the
    // faulty value.
    const auto ok = singleRange(AccuracyClass::III, 30000, 5);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->ranges.size(), 1u);
    EXPECT_DOUBLE_EQ(ok->divisionFor(12345), 5);
    EXPECT_NE(singleRange(AccuracyClass::III, 0, 5).error().find("Max"), std::string::npos);
    EXPECT_NE(singleRange(AccuracyClass::III, 30000, 0).error().find("interval e"),
              std::string::npos);
    EXPECT_NE(singleRange(AccuracyClass::III, 10, 20).error().find("larger than Max"),
              std::string::npos);
}

// The rows of the protocol's capacity and precision tables, as the protocol
// document lists their divisions (table T2a) and classes (table T2).
TEST(BoxInstrument, RowsGiveTheDocumentedRangesAndClass) {
    struct Case {
        int capacityRow;
        int precisionRow;
        AccuracyClass accuracy;
        std::vector<PartialRange> ranges;
    };
    const std::vector<Case> cases = {
        {7, 5, AccuracyClass::III, {{30000, 5}}},                         // 30 kg, factory row
        {7, 2, AccuracyClass::III, {{6000, 2}, {15000, 5}, {30000, 10}}}, // 3 ranges
        {6, 0, AccuracyClass::III, {{12000, 2}, {15000, 5}}},             // 15 kg, 2 ranges
        {0, 6, AccuracyClass::II, {{15, 0.0005}, {30, 0.001}, {60, 0.002}, {150, 0.005}}},
        {12, 3, AccuracyClass::II, {{750000, 50}, {1500000, 100}}}, // 1.5 t
        {20, 1, AccuracyClass::III, {{600000000, 200000}}},         // 600 t
        {4, 9, AccuracyClass::II, {{3000, 0.1}}},                   // 3 kg, 30 000 e
    };
    // The tolerance is relative, 1e-9 of each value, because limits run from 15 g to 600 000 000 g
    // and come from table arithmetic.
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity row " + std::to_string(c.capacityRow) + ", precision row " +
                     std::to_string(c.precisionRow));
        const auto instrument = boxInstrument(c.capacityRow, c.precisionRow);
        ASSERT_TRUE(instrument) << instrument.error();
        EXPECT_EQ(instrument->accuracy, c.accuracy);
        ASSERT_EQ(instrument->ranges.size(), c.ranges.size());
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_NEAR(instrument->ranges[i].limitGrams, c.ranges[i].limitGrams,
                        1e-9 * c.ranges[i].limitGrams);
            EXPECT_NEAR(instrument->ranges[i].divisionGrams, c.ranges[i].divisionGrams,
                        1e-9 * c.ranges[i].divisionGrams);
        }
    }
}

TEST(BoxInstrument, RowsOutsideTheTablesSayWhich) {
    // The messages state the allowed rows: 0..20 for capacity and 0..9 for precision.
    EXPECT_EQ(boxInstrument(21, 5).error(), "capacity row 21 is outside 0..20");
    EXPECT_EQ(boxInstrument(-1, 5).error(), "capacity row -1 is outside 0..20");
    EXPECT_EQ(boxInstrument(7, 10).error(), "precision row 10 is outside 0..9");
}

// Loads go up in the given order. With upAndDown they come back down without repeating the top, so
// 0, 10000, 20000 adds down 10000 and down 0, and a single load gives just one step. Repeatability
// then adds an unload to 0 and a numbered repeat, repeatCount times; a count of 0 adds none.
TEST(PlanSteps, InTheOrderTheTechnicianWorks) {
    struct Case {
        const char* what;
        std::vector<double> loads;
        bool upAndDown;
        double repeatLoad;
        int repeatCount;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"up and down",
         {0, 10000, 20000},
         true,
         0,
         0,
         {"up 0", "up 10000", "up 20000", "down 10000", "down 0"}},
        {"up only", {0, 10000, 20000}, false, 0, 0, {"up 0", "up 10000", "up 20000"}},
        {"one load up and down", {15000}, true, 0, 0, {"up 15000"}},
        {"up only with repeatability",
         {0, 30000},
         false,
         15000,
         2,
         {"up 0", "up 30000", "unload 0", "repeat 15000 #1", "unload 0", "repeat 15000 #2"}},
        {"up and down with repeatability",
         {0, 30000},
         true,
         15000,
         3,
         {"up 0", "up 30000", "down 0", "unload 0", "repeat 15000 #1", "unload 0",
          "repeat 15000 #2", "unload 0", "repeat 15000 #3"}},
    };
    for (const auto& c : cases) {
        Plan plan;
        plan.instrument = single(AccuracyClass::III, 30000, 5);
        plan.loadsGrams = c.loads;
        plan.upAndDown = c.upAndDown;
        plan.repeatLoadGrams = c.repeatLoad;
        plan.repeatCount = c.repeatCount;
        EXPECT_EQ(describe(plan.steps()), c.steps) << c.what;
    }
}

TEST(ValidatePlan, NamesTheFirstFault) {
    // A plan that passes. Each case below changes one thing and expects the exact message for it.
    const auto base = [] {
        Plan plan;
        plan.instrument = single(AccuracyClass::III, 30000, 5);
        plan.loadsGrams = {0, 15000, 30000};
        plan.repeatLoadGrams = 15000;
        plan.repeatCount = 3;
        return plan;
    };
    ASSERT_TRUE(validatePlan(base()));
    {
        Plan edge = base();
        // Max itself is a valid load, and with a count of 0 the repeat load is not checked at all.
        edge.loadsGrams = {0, 30000}; // Max itself is a load
        edge.repeatCount = 0;
        edge.repeatLoadGrams = -1; // ignored without a count
        EXPECT_TRUE(validatePlan(edge));
    }

    struct Case {
        const char* what;
        void (*change)(Plan&);
        std::string reason;
    };
    // The rules: at least one load, every load within 0 g to Max and strictly rising, a repeat
    // count of 2 to 10, a repeat load within 0 g to Max, and partial ranges rising in both limit
    // and e.
    const std::vector<Case> cases = {
        {"no loads", [](Plan& p) { p.loadsGrams.clear(); }, "the plan has no test loads"},
        {"negative load",
         [](Plan& p) {
             p.loadsGrams = {-5, 0};
         },
         "test load -5 g is below zero"},
        {"above Max",
         [](Plan& p) {
             p.loadsGrams = {0, 30005};
         },
         "test load 30005 g is above Max (30000 g)"},
        {"descending",
         [](Plan& p) {
             p.loadsGrams = {0, 20000, 10000};
         },
         "the test loads must go up: 10000 g follows 20000 g"},
        {"repeated load",
         [](Plan& p) {
             p.loadsGrams = {0, 7500, 7500};
         },
         "the test loads must go up: 7500 g follows 7500 g"},
        {"one repeatability loading", [](Plan& p) { p.repeatCount = 1; },
         "the repeatability test takes 2 to 10 loadings, not 1"},
        {"eleven repeatability loadings", [](Plan& p) { p.repeatCount = 11; },
         "the repeatability test takes 2 to 10 loadings, not 11"},
        {"repeatability above Max", [](Plan& p) { p.repeatLoadGrams = 31000; },
         "the repeatability load 31000 g is outside 0 g to Max (30000 g)"},
        {"repeatability below zero", [](Plan& p) { p.repeatLoadGrams = -1; },
         "the repeatability load -1 g is outside 0 g to Max (30000 g)"},
        {"no ranges", [](Plan& p) { p.instrument.ranges.clear(); },
         "the instrument has no weighing range"},
        {"ranges out of order",
         [](Plan& p) {
             p.instrument.ranges = {{15000, 5}, {6000, 2}};
         },
         "the partial ranges must go up in both limit and interval, each above 0 g"},
    };
    for (const auto& c : cases) {
        Plan plan = base();
        c.change(plan);
        const auto checked = validatePlan(plan);
        ASSERT_FALSE(checked) << c.what;
        EXPECT_EQ(checked.error(), c.reason) << c.what;
    }
}

TEST(ParseLoads, ReadsGramsBetweenCommas) {
    // Spaces and tabs around each item are dropped, and exponent notation is read, so 3e4 is
    // 30000.
    const auto loads = parseLoads(" 0, 7500.5 ,15000,\t22500 , 3e4 ");
    ASSERT_TRUE(loads) << loads.error();
    EXPECT_EQ(*loads, (std::vector<double>{0, 7500.5, 15000, 22500, 30000}));
    EXPECT_EQ(*parseLoads("7500"), std::vector<double>{7500});
    // Order and sign are the plan's to judge.
    EXPECT_EQ(*parseLoads("-5,20,10"), (std::vector<double>{-5, 20, 10}));
}

TEST(ParseLoads, NamesTheItemItCannotRead) {
    // Items are counted from 1. Blank text means no loads at all. An empty item between commas or
    // at either end is named by position. An item that is not wholly a finite number, such as one
    // with a unit, another separator, nan or an overflowing 1e999, is quoted. "0,7,5" reads as
    // three loads.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"", "no test loads given"},
        {"   ", "no test loads given"},
        {"0,,15000", "test load 2 is empty"},
        {"0,7500,", "test load 3 is empty"},
        {",7500", "test load 1 is empty"},
        {"0,abc", "test load 2 (\"abc\") is not a number of grams"},
        {"0,7500 g", "test load 2 (\"7500 g\") is not a number of grams"},
        {"0;7500", "test load 1 (\"0;7500\") is not a number of grams"},
        {"0,7,5", ""}, // three loads, not a decimal comma
        {"nan", "test load 1 (\"nan\") is not a number of grams"},
        {"1e999", "test load 1 (\"1e999\") is not a number of grams"},
    };
    for (const auto& [text, reason] : cases) {
        const auto loads = parseLoads(text);
        if (reason.empty()) {
            EXPECT_TRUE(loads) << text;
            continue;
        }
        ASSERT_FALSE(loads) << text;
        EXPECT_EQ(loads.error(), reason) << text;
    }
}

TEST(DefaultPlan, QuartersOfMaxOnWholeDivisions) {
    // The default is 0, Max/4, Max/2, 3 Max/4 and Max on whole intervals, run up and down, with
    // three repeats at Max/2.
    const Plan plan = defaultPlan(single(AccuracyClass::III, 30000, 5));
    EXPECT_EQ(plan.loadsGrams, (std::vector<double>{0, 7500, 15000, 22500, 30000}));
    EXPECT_TRUE(plan.upAndDown);
    EXPECT_DOUBLE_EQ(plan.repeatLoadGrams, 15000);
    EXPECT_EQ(plan.repeatCount, 3);
    EXPECT_TRUE(validatePlan(plan));

    // 3750 g and 11 250 g are not whole intervals of 20 g.
    const Plan odd = defaultPlan(single(AccuracyClass::IIII, 15000, 20));
    // With e = 20 g, 3750 / 20 = 187.5 rounds to 188, giving 3760 g, and 11250 / 20 = 562.5 rounds
    // to 563, giving 11260 g, so halves go up.
    EXPECT_EQ(odd.loadsGrams, (std::vector<double>{0, 3760, 7500, 11260, 15000}));
    EXPECT_TRUE(validatePlan(odd));

    // On a multi-interval instrument each load rounds to its own range's e.
    const Plan multi = defaultPlan(Instrument{AccuracyClass::III, {{1000, 2}, {2510, 5}}});
    // 627.5 g lies in the 2 g range and rounds to 628 g. 1255 g lies in the 5 g range and is
    // already whole. 1882.5 / 5 = 376.5 rounds to 377, giving 1885 g.
    EXPECT_EQ(multi.loadsGrams, (std::vector<double>{0, 628, 1255, 1885, 2510}));
    EXPECT_DOUBLE_EQ(multi.repeatLoadGrams, 1255);
}

// A reading in a unit whose interval is coarser than e cannot be judged:
// intervals worked by hand from the unit factors (e = 5 g).
TEST(CoarserThanE, ANonMetricIntervalAboveETellsWhichRange) {
    const Instrument single{AccuracyClass::III, {{30000, 5}}};
    // No result means the unit's interval is not coarser than e, and the same comes back for a row
    // outside the unit table.
    EXPECT_FALSE(coarserThanE(single, 0));  // g: 5 g
    EXPECT_FALSE(coarserThanE(single, 1));  // kg: 0.005 kg
    EXPECT_FALSE(coarserThanE(single, 99)); // unknown: the caller says so itself
    const struct {
        int unitRow;
        double intervalGrams;
    } coarse[] = {
        {13, 0.2 * 28.349523125}, // oz: 0.1 oz is finer than 5 g, 0.2 oz is 5.67 g
        {14, 0.02 * 453.59237},   // lb: 0.01 lb is 4.54 g, 0.02 lb is 9.07 g
        {11, 0.01 * 600.0},       // TW catty: 0.01 catty is 6 g
    };
    // Each result gives the unit's interval in grams and the e it exceeds. For 5 g those are 0.2
    // oz (5.67 g), 0.02 lb (9.07 g) and 0.01 catty (6 g).
    for (const auto& c : coarse) {
        SCOPED_TRACE(c.unitRow);
        const auto found = coarserThanE(single, c.unitRow);
        ASSERT_TRUE(found);
        EXPECT_NEAR(found->intervalGrams, c.intervalGrams, 1e-9);
        EXPECT_EQ(found->divisionGrams, 5);
    }
    // Multi-interval: 2 g in the first range is too fine for 0.1 oz (2.83 g),
    // however fine the top range's 10 g is.
    const Instrument multi{AccuracyClass::III, {{6000, 2}, {30000, 10}}};
    // On this instrument the result names the first range's e of 2 g, because 0.1 oz (2.83 g) is
    // already coarser than 2 g.
    const auto found = coarserThanE(multi, 13);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->divisionGrams, 2);
}
