// Which of the box's readings the gravity correction may use: only a stable
// weight that is no overflow, only readings that came after it forgot the old
// ones, and no capacity for a scale type outside the table.
#include "rules/BoxReadings.h"
#include "rules/GravityCorrection.h"

#include <gtest/gtest.h>

namespace {

using Refusal = kq3::GravityCorrection::Refusal;

kq3::WeightReport weightWith(std::int32_t weightAd, std::int32_t status) {
    kq3::WeightReport r;
    r.kind = 1;
    r.weightAd = weightAd;
    r.status = status;
    return r;
}

TEST(BoxReadingsTest, OnlyAStableReadingThatIsNoOverflowCounts) {
    kq3::BoxReadings readings;
    readings.weightReported(weightWith(10010, WG_STATUS_STABLE));
    readings.weightReported(weightWith(12000, 0));
    readings.weightReported(weightWith(30900, WG_STATUS_STABLE | WG_STATUS_OVERFLOW));
    EXPECT_EQ(readings.lastStableWeightAd(), 10010);
}

TEST(BoxReadingsTest, AScaleTypeOutsideTheTableLeavesNoCapacity) {
    kq3::BoxReadings readings;
    readings.statusReported(7, 9793600);
    EXPECT_EQ(readings.capacityGrams(), 30000);
    EXPECT_DOUBLE_EQ(readings.gravity(), 9.7936);
    readings.statusReported(21, 9793600);
    EXPECT_EQ(readings.capacityGrams(), 0);
    EXPECT_EQ(readings.scaleType(), 21);
}

TEST(GravityCorrectionTest, ReadingsFromBeforeTheCorrectionAreNotUsed) {
    kq3::BoxReadings readings;
    readings.weightReported(weightWith(10010, WG_STATUS_STABLE));
    readings.statusReported(7, 9793600);
    readings.forgetForCorrection();
    EXPECT_EQ(kq3::correctGravity(readings, 10000).refusal, Refusal::NoStableWeight);

    readings.weightReported(weightWith(10010, WG_STATUS_STABLE));
    EXPECT_EQ(kq3::correctGravity(readings, 10000).refusal, Refusal::NoGravity);

    readings.statusReported(7, 9793600);
    const kq3::GravityCorrection c = kq3::correctGravity(readings, 10000);
    EXPECT_FALSE(c.refusal);
    // 10010 counts at 9.7936 m/s² where 10000 g of 30000 g should give 10000.
    EXPECT_EQ(c.gravityValue, 9803394);
}

TEST(GravityCorrectionTest, AValueOutsideTheAcceptedGravitiesIsNotSent) {
    kq3::BoxReadings readings;
    readings.weightReported(weightWith(11000, WG_STATUS_STABLE));
    readings.statusReported(7, 9793600);
    const kq3::GravityCorrection c = kq3::correctGravity(readings, 10000);
    EXPECT_EQ(c.refusal, Refusal::OutsideRange);
    EXPECT_EQ(c.gravityValue, 0);
}

} // namespace
