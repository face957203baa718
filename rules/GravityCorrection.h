// The gravity correction with a known reference weight on the scale: from the
// box's last stable weight AD, its gravity and its capacity, the gravity value
// at which it would read the reference exactly, sent as the usage site's
// gravity. The window and kq3-cli both correct through it.
//
//   readings.forgetForCorrection();
//   ...__Weight and __GetOpBoxInfo feed the readings...
//   const kq3::GravityCorrection c = kq3::correctGravity(readings, referenceGrams);
//   if (!c.refusal) kq3::sendCorrectedGravity(c.gravityValue, pw);
#pragma once

#include "rules/BoxReadings.h"

#include <cstdint>
#include <optional>

namespace kq3 {

struct GravityCorrection {
    // What stops the correction before anything is sent.
    enum class Refusal {
        NoStableWeight, // no stable reading (or an overflow) since forgetForCorrection()
        NoGravity,      // no status report with a gravity since then
        OutsideRange,   // the corrected value lies outside the accepted gravities
    };
    std::optional<Refusal> refusal;
    // The corrected value as computed, millionths of m/s² (also when outside the range).
    double corrected = 0.0;
    // The value to send when accepted.
    std::int32_t gravityValue = 0;
};

// The first reading the correction lacks; none when it can compute.
std::optional<GravityCorrection::Refusal> missingReading(const BoxReadings& readings);

// Throws ArithmeticError when the reference weight is 0 g, or when the box's
// scale type has no capacity in the table (a capacity of 0).
GravityCorrection correctGravity(const BoxReadings& readings, std::int32_t referenceGrams);

// __Adjust with the corrected value as the usage site's gravity, no cities.
bool sendCorrectedGravity(std::int32_t gravityValue, const char* password);

} // namespace kq3
