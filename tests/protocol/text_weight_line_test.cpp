/*
 * Checks the fixed-width text weight line. formatTextWeight writes three comma-separated
 * two-letter fields and a sign, then the value right-aligned, then the unit; parseTextWeight reads
 * the state, value and unit back. A fault prints OL in place of the value. parseTextWeightReport
 * splits a line into display pieces with an indicator mask, and unitSymbol maps unit rows to
 * symbols.
 */
#include "protocol/text_weight_line.h"

#include <gtest/gtest.h>

using namespace wire;

TEST(TextWeightLine, FormatsFixedWidthFields) {
    struct Case {
        TextWeight w;
        const char* line;
    } cases[] = {
        {{TextState::Stable, true, false, false, "12.500", "kg"}, "ST,NT,--,+  12.500kg"},
        {{TextState::Unstable, false, true, true, "0.05", "lb"}, "US,GS,ZR,-    0.05lb"},
        {{TextState::Fault, false, false, false, "99999", "g"}, "OL,GS,--,+      OLg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTextWeight(c.w), c.line);
        // Only state, net and unit are compared after the round trip.
        auto back = parseTextWeight(c.line);
        ASSERT_TRUE(back) << c.line;
        EXPECT_EQ(back->state, c.w.state);
        EXPECT_EQ(back->net, c.w.net);
        EXPECT_EQ(back->unit, c.w.unit);
    }
}

TEST(TextWeightLine, ReportPiecesForTheDisplay) {
    // "US" becomes state text "U", the sign becomes the head, and the value and unit become
    // separate pieces. This line's indicators come to 0x30, while the OL line gives state "F" and
    // no indicators.
    auto r = parseTextWeightReport("US,NT,ZR,-  12.500kg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stateText, "U");
    EXPECT_EQ(r->headText, "-");
    EXPECT_EQ(r->valueText, "12.500");
    EXPECT_EQ(r->tailText, "kg");
    EXPECT_EQ(r->indicators, 0x30);

    auto f = parseTextWeightReport("OL,GS,--,+      OLkg");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->stateText, "F");
    EXPECT_EQ(f->indicators, 0);
}

TEST(TextWeightLine, RejectsLinesThatAreNotWeights) {
    // Each line breaks one rule: empty, too short, no value, unknown state, bad sign, a letter in
    // the value, OL under a stable state, a semicolon separator, and two decimal points.
    for (const char* line : {"", "R", "ST,NT,--,+", "XX,NT,--,+  12.500kg", "ST,NT,--,*  12.500kg",
                             "ST,NT,--,+  12a500kg", "ST,NT,--,+      OLkg", "ST;NT,--,+  12.500kg",
                             "ST,NT,--,+   1..2kg"}) {
        EXPECT_FALSE(parseTextWeightReport(line)) << line;
    }
}

TEST(TextWeightLine, UnitSymbolsStayInsideTheTable) {
    // Rows outside the table, on either side, give "?" rather than failing.
    EXPECT_EQ(unitSymbol(1), "kg");
    EXPECT_EQ(unitSymbol(14), "lb");
    EXPECT_EQ(unitSymbol(16), "?");
    EXPECT_EQ(unitSymbol(-1), "?");
}
