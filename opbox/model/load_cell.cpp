#include "opbox/model/load_cell.h"

#include <algorithm>
#include <cmath>

namespace opbox {

double LoadCell::idealCounts() const {
    const double dt = temperature_ - rating_.referenceTemperatureC;
    const double force = load_ / capacity_ * static_cast<double>(siteGravity_) /
                         static_cast<double>(rating_.referenceGravityMicro);
    const double bowed = force * (1 + rating_.nonlinearity * (1 - force));
    const double span = rating_.ratedSpanCounts * (1 + rating_.spanDriftPerC * dt);
    return rating_.zeroCounts + rating_.zeroDriftCountsPerC * dt + shock_ + span * bowed;
}

std::int32_t LoadCell::sample() {
    double v = idealCounts();
    if (noiseSigma_ > 0)
        v += noiseSigma_ * noise_.gaussian();
    v = std::clamp(std::round(v), static_cast<double>(kAdMin), static_cast<double>(kAdMax));
    return static_cast<std::int32_t>(v);
}

} // namespace opbox
