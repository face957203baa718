#include "opbox/model/platform_mechanics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace opbox {

namespace {

// Integration step: the ring's period is some 170 ms, so 1 ms keeps the
// semi-implicit scheme close to the exact motion.
constexpr double kStepSeconds = 0.001;
// Movement below this fraction of the rated load is far below one count.
constexpr double kRest = 1e-12;

} // namespace

void PlatformMechanics::setTarget(double force) {
    rampFrom_ = applied();
    target_ = force;
    rampElapsed_ = 0;
}

double PlatformMechanics::applied() const {
    if (rating_.placingSeconds <= 0 || rampElapsed_ >= rating_.placingSeconds)
        return target_;
    return rampFrom_ + (target_ - rampFrom_) * rampElapsed_ / rating_.placingSeconds;
}

void PlatformMechanics::settle() {
    rampFrom_ = target_;
    rampElapsed_ = rating_.placingSeconds;
    position_ = target_;
    velocity_ = 0;
}

void PlatformMechanics::advance(double seconds) {
    const double omega = 2 * std::numbers::pi * rating_.naturalFrequencyHz;
    const double zeta = rating_.dampingRatio;
    // White force noise through the resonance gives a stationary variance of
    // q^2 / (4 zeta omega^3); q is chosen for the wanted rms.
    const double q = vibration_ * std::sqrt(4 * zeta * omega * omega * omega);
    // A still platform at rest stays there (and the decaying ring is not
    // followed into subnormal numbers, which slow the arithmetic badly).
    const bool ramping = rating_.placingSeconds > 0 && rampElapsed_ < rating_.placingSeconds;
    if (q == 0 && !ramping && std::fabs(position_ - target_) < kRest &&
        std::fabs(velocity_) < kRest) {
        position_ = target_;
        velocity_ = 0;
        return;
    }
    for (double left = seconds; left > 1e-12; left -= kStepSeconds) {
        const double dt = std::min(kStepSeconds, left);
        rampElapsed_ += dt;
        const double force = applied();
        double accel = omega * omega * (force - position_) - 2 * zeta * omega * velocity_;
        velocity_ += accel * dt;
        if (q > 0)
            velocity_ += q * std::sqrt(dt) * noise_.gaussian();
        position_ += velocity_ * dt;
    }
}

} // namespace opbox
