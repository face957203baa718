// What the tool has learnt from the box's reports and more than one command
// uses: the weight AD of the last stable reading, the gravity and capacity of
// the last status report, and the scale type that capacity stands for. The
// report handlers feed it; the commands read it. No widget holds any of it.
//
//   readings.weightReported(report);                 // every weight report
//   readings.statusReported(scaleType, gravityMicro); // every status report
//   readings.forgetForCorrection();                   // before the gravity correction
//   readings.precisionReported(precision);            // every status report
//   readings.versionReported(text);                   // every version report
#pragma once

#include "rules/WeightReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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
    // The precision row of the status report (0..9 known, others kept as sent).
    void precisionReported(std::int32_t precisionRow) { precisionRow_ = precisionRow; }
    // The version and its date as the version report's line shows them (UTF-8).
    void versionReported(std::string text) { version_ = std::move(text); }

    // 0 = none seen.
    std::int32_t lastStableWeightAd() const { return lastStableWeightAd_; }
    // m/s²; 0 = none reported.
    double gravity() const { return gravity_; }
    // Grams of the reported scale type; 0 = none, or a scale type the table lacks.
    std::int32_t capacityGrams() const { return capacityGrams_; }
    // The scale type as reported, known or not; none before the first status report.
    std::optional<std::int32_t> scaleType() const { return scaleType_; }
    // None before the first status report.
    std::optional<std::int32_t> precisionRow() const { return precisionRow_; }
    // Empty before the first version report.
    const std::string& version() const { return version_; }

private:
    std::int32_t lastStableWeightAd_ = 0;
    double gravity_ = 0.0;
    std::int32_t capacityGrams_ = 0;
    std::optional<std::int32_t> scaleType_;
    std::optional<std::int32_t> precisionRow_;
    std::string version_;
};

} // namespace kq3
