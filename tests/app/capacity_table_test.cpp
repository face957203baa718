/*
 * Checks capacityLabel, which turns a gram count into a label. The first test runs it over every
 * entry of kCapacityGrams and compares the 21 labels in table order; the second probes where the
 * unit changes.
 */
#include "rules/CapacityTable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(CapacityTable, LabelsEveryCapacityOfTheTable) {
    const QStringList expected{u"150g"_s, u"300g"_s, u"600g"_s, u"1.5Kg"_s, u"3Kg"_s,   u"6Kg"_s,
                               u"15Kg"_s, u"30Kg"_s, u"60Kg"_s, u"150Kg"_s, u"300Kg"_s, u"600Kg"_s,
                               u"1.5T"_s, u"3T"_s,   u"6T"_s,   u"15T"_s,   u"30T"_s,   u"60T"_s,
                               u"150T"_s, u"300T"_s, u"600T"_s};
    QStringList labels;
    for (const std::int32_t grams : kq3::kCapacityGrams) {
        labels.append(kq3::capacityLabel(grams));
    }
    EXPECT_EQ(labels, expected);
}

// 999 stays in g and 1000 switches to Kg. 1250 is at least 1000 and below 1000000, so it shows as
// 1.25Kg without trailing zeros. The int32 maximum, 2147483647, keeps all six decimals of T.
TEST(CapacityTable, ChoosesTheUnitAtEachBoundary) {
    const std::vector<std::pair<std::int32_t, QString>> cases{
        {0, u"0g"_s},
        {999, u"999g"_s},
        {1000, u"1Kg"_s},
        {1250, u"1.25Kg"_s},
        {999999, u"999.999Kg"_s},
        {1000000, u"1T"_s},
        {2500000, u"2.5T"_s},
        {2147483647, u"2147.483647T"_s},
    };
    for (const auto& [grams, label] : cases) {
        EXPECT_EQ(kq3::capacityLabel(grams), label) << grams;
    }
}

} // namespace
