/*
 * Keeps what the box reports between commands; forgetForCorrection zeroes the weight and gravity
 * but keeps the capacity and scale type.
 */
#include "rules/BoxReadings.h"

#include "protocol/capacities.h"

namespace kq3 {

void BoxReadings::weightReported(const WeightReport& report) {
    if (report.stable() && !report.overflow())
        lastStableWeightAd_ = report.weightAd;
}

void BoxReadings::statusReported(std::int32_t scaleType, std::int32_t gravityMicro) {
    // For example, 9793600 becomes 9.7936 m/s².
    gravity_ = gravityMicro / 1e6;
    scaleType_ = scaleType;
    capacityGrams_ = wire::capacityGrams(scaleType).value_or(0);
}

void BoxReadings::forgetForCorrection() {
    lastStableWeightAd_ = 0;
    gravity_ = 0.0;
}

} // namespace kq3
