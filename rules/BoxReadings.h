// What the tool has learnt from the box's reports and more than one command
// uses: the weight AD of the last stable reading, the gravity and capacity of
// the last status report, and the scale type that capacity stands for. The
// report handlers feed it; the commands read it. No widget holds any of it.
//
//   readings.weightReported(report);                 // every weight report
//   readings.statusReported(scaleType, gravityMicro); // every status report
//   readings.forgetForCorrection();                   // before the gravity correction
#pragma once

#include "rules/WeightReport.h"

#include <cstdint>
#include <optional>

namespace kq3 {

class BoxReadings {
public:
    // Keeps the weight AD of a stable report that is not an overflow.
    void weightReported(const WeightReport& report);
    // Keeps the gravity (millionths of m/s²) and the scale type; a scale type
    // outside the capacity table leaves no capacity.
    void statusReported(std::int32_t scaleType, std::int32_t gravityMicro);
    // Only the reports that come after count: a stale weight or gravity must
    // not be corrected against.
    void forgetForCorrection();

    // 0 = none seen.
    std::int32_t lastStableWeightAd() const { return lastStableWeightAd_; }
    // m/s²; 0 = none reported.
    double gravity() const { return gravity_; }
    // Grams of the reported scale type; 0 = none, or a scale type the table lacks.
    std::int32_t capacityGrams() const { return capacityGrams_; }
    // The scale type as reported, known or not; none before the first status report.
    std::optional<std::int32_t> scaleType() const { return scaleType_; }

private:
    std::int32_t lastStableWeightAd_ = 0;
    double gravity_ = 0.0;
    std::int32_t capacityGrams_ = 0;
    std::optional<std::int32_t> scaleType_;
};

} // namespace kq3
