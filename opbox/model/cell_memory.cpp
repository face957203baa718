#include "opbox/model/cell_memory.h"

#include <algorithm>
#include <cmath>

namespace opbox {

namespace {

// Below this force the platform counts as empty and the loop starts afresh.
constexpr double kEmptyForce = 0.005;
// Hysteresis is a property of the rated range; an overload widens it no further.
constexpr double kWidestLoop = 1.0;

} // namespace

void CellMemory::follow(double applied) {
    if (applied < kEmptyForce)
        peak_ = 0;
    else
        peak_ = std::max(peak_, applied);
}

void CellMemory::advance(double seconds, double applied) {
    follow(applied);
    if (rating_.creepSeconds <= 0)
        return;
    const double full = rating_.creepShare * allowance_ * applied;
    // Settled creep is held exactly rather than approached without end.
    if (std::fabs(full - creep_) < 1e-15)
        creep_ = full;
    else
        creep_ += (full - creep_) * (1 - std::exp(-seconds / rating_.creepSeconds));
}

double CellMemory::offset(double applied) const {
    double hysteresis = 0;
    const double peak = std::min(peak_, kWidestLoop);
    const double a = std::clamp(applied, 0.0, peak);
    if (applied < peak_)
        hysteresis = rating_.hysteresisShare * allowance_ * 4 * a * (peak - a);
    return creep_ + hysteresis;
}

} // namespace opbox
