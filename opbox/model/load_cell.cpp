#include "opbox/model/load_cell.h"

#include <algorithm>
#include <cmath>

namespace opbox {

void LoadCell::setLoadGrams(double grams) {
    if (std::isfinite(grams))
        load_ = grams;
}

void LoadCell::setTemperatureC(double c) {
    if (std::isfinite(c))
        temperature_ = std::clamp(c, kMinAmbientC, kMaxAmbientC);
}

void LoadCell::setNoiseCounts(double sigma) {
    if (std::isfinite(sigma))
        noiseSigma_ = std::clamp(sigma, 0.0, kMaxNoiseCounts);
}

void LoadCell::addShockCounts(double counts) {
    if (std::isfinite(counts))
        shock_ = std::clamp(shock_ + counts, -kMaxShockCounts, kMaxShockCounts);
}

double LoadCell::idealCounts() const {
    const double dt = temperature_ - spec_.referenceTemperatureC;
    const double force = std::clamp(load_ / capacity_, -kMaxLoadRatio, kMaxLoadRatio) *
                         static_cast<double>(siteGravity_) /
                         static_cast<double>(spec_.referenceGravityMicro);
    const double bowed = force * (1 + spec_.nonlinearity * (1 - force));
    const double span = spec_.ratedSpanCounts * (1 + spec_.spanDriftPerC * dt);
    return spec_.zeroCounts + spec_.zeroDriftCountsPerC * dt + shock_ + span * bowed;
}

std::int32_t LoadCell::sample() {
    double v = idealCounts();
    if (noiseSigma_ > 0)
        v += noiseSigma_ * noise_.gaussian();
    v = std::clamp(std::round(v), static_cast<double>(kAdMin), static_cast<double>(kAdMax));
    return static_cast<std::int32_t>(v);
}

} // namespace opbox
