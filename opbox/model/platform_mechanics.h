// The platform on its load cell as a mass on a spring: a load is set down
// over a short time, the platform rings at its natural frequency and the ring
// dies away; the floor's vibration keeps it moving a little. Positions are
// fractions of the rated load.
#pragma once

#include "opbox/model/noise_source.h"

#include <cstdint>

namespace opbox {

struct MechanicsRating {
    // A platform scale of some tens of kilograms rings at a few hertz.
    double naturalFrequencyHz = 6;
    // Lightly damped: the ring decays with a time constant of
    // 1 / (2 pi f zeta), about 0.27 s.
    double dampingRatio = 0.1;
    // A load is set down by hand, its force rising evenly over this time.
    double placingSeconds = 0.2;
};

class PlatformMechanics {
public:
    PlatformMechanics(MechanicsRating rating, std::uint32_t seed) : rating_(rating), noise_(seed) {}

    // A new static force; it is applied over the placing time from the force
    // applied now.
    void setTarget(double force);
    double target() const { return target_; }
    // Root mean square of the platform's vibration, as a fraction of the
    // rated load; 0 stills it.
    void setVibration(double rms) { vibration_ = rms; }
    double vibration() const { return vibration_; }
    // At rest under the target force, as after standing a long while.
    void settle();
    void advance(double seconds);

    // The static force applied now (the load being set down).
    double applied() const;
    // Where the platform is: the applied force plus ringing and vibration.
    double deflection() const { return position_; }
    const MechanicsRating& rating() const { return rating_; }

private:
    MechanicsRating rating_;
    NoiseSource noise_;
    double target_ = 0;
    double rampFrom_ = 0;
    double rampElapsed_ = 0;
    double position_ = 0;
    double velocity_ = 0;
    double vibration_ = 0;
};

} // namespace opbox
