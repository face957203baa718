/*
 * Checks that the readings hold a stable weight and a gravity, and computes the corrected gravity
 * value from them with the gravity model. It accepts that value for sending only inside the
 * allowed range.
 */
#include "rules/GravityCorrection.h"

#include "rules/GravityModel.h"
#include "wegrix/include/wegrix.h"

namespace kq3 {

std::optional<GravityCorrection::Refusal> missingReading(const BoxReadings& readings) {
    // The weight is checked first, so with neither reading the refusal is NoStableWeight.
    if (readings.lastStableWeightAd() == 0)
        return GravityCorrection::Refusal::NoStableWeight;
    if (readings.gravity() == 0.0)
        return GravityCorrection::Refusal::NoGravity;
    return std::nullopt;
}

GravityCorrection correctGravity(const BoxReadings& readings, std::int32_t referenceGrams) {
    GravityCorrection c;
    c.refusal = missingReading(readings);
    if (c.refusal)
        return c;
    c.corrected = correctedGravityValue(readings.lastStableWeightAd(), readings.gravity(),
                                        readings.capacityGrams(), referenceGrams);
    if (!isAcceptedGravityValue(c.corrected)) {
        c.refusal = GravityCorrection::Refusal::OutsideRange;
        return c;
    }
    // correctedGravityValue already rounds to a whole number and the accepted range fits in 32
    // bits, so the cast loses nothing.
    c.gravityValue = static_cast<std::int32_t>(c.corrected);
    return c;
}

bool sendCorrectedGravity(std::int32_t gravityValue, const char* password) {
    // Site mode 1 (different cities); the calibration site is left unset.
    return __Adjust(1, 0, 0, kNoCity, gravityValue, password);
}

} // namespace kq3
