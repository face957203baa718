/*
 * Simulates a load cell and its AD converter. The setters clamp and store physical inputs.
 * retarget() turns load, capacity and site gravity into a force fraction for the platform
 * mechanics. advance() moves the mechanics, the cell memory and the cell temperature forward in
 * time. idealCounts() combines deflection, memory offset, bow, temperature drift and shock into
 * counts, and sample() adds noise to them and clips the result.
 */
#include "opbox/model/load_cell.h"

#include <algorithm>
#include <cmath>

namespace opbox {

namespace {

// The platform's vibration draws from its own stream, so that switching it
// on or off leaves the converter's noise sequence as it was.
constexpr std::uint32_t kVibrationSeedSalt = 0x9e3779b9u;

} // namespace

LoadCell::LoadCell(LoadCellRating rating, std::uint32_t seed)
    : rating_(rating), noise_(seed), mechanics_(rating.mechanics, seed ^ kVibrationSeedSalt),
      memory_(rating.memory), ambient_(rating.referenceTemperatureC),
      cellTemperature_(rating.referenceTemperatureC), vibrationCounts_(rating.vibrationCounts),
      thermalSeconds_(rating.thermalSeconds) {
    // The mechanics take vibration as a fraction of the rated span: the default 0.5 counts over
    // 300000 gives about 1.7e-6.
    mechanics_.setVibration(vibrationCounts_ / rating_.ratedSpanCounts);
    // Starts the platform at rest under the initial zero load, with the memory following the
    // applied force.
    settle();
}

void LoadCell::setLoadGrams(double grams) {
    if (!std::isfinite(grams))
        return;
    load_ = grams;
    retarget();
}

void LoadCell::fitFor(double capacityGrams, double allowance) {
    capacity_ = capacityGrams;
    memory_.setAllowance(allowance);
    retarget();
}

void LoadCell::setTemperatureC(double c) {
    if (std::isfinite(c))
        ambient_ = std::clamp(c, kMinAmbientC, kMaxAmbientC);
}

void LoadCell::setNoiseCounts(double sigma) {
    if (std::isfinite(sigma))
        noiseSigma_ = std::clamp(sigma, 0.0, kMaxNoiseCounts);
}

void LoadCell::setVibrationCounts(double rms) {
    if (!std::isfinite(rms))
        return;
    vibrationCounts_ = std::clamp(rms, 0.0, kMaxNoiseCounts);
    mechanics_.setVibration(vibrationCounts_ / rating_.ratedSpanCounts);
}

void LoadCell::setThermalSeconds(double seconds) {
    if (std::isfinite(seconds))
        thermalSeconds_ = std::clamp(seconds, 0.0, kMaxThermalSeconds);
}

void LoadCell::addShockCounts(double counts) {
    if (std::isfinite(counts))
        shock_ = std::clamp(shock_ + counts, -kMaxShockCounts, kMaxShockCounts);
}

double LoadCell::force() const {
    // Example: 15000 g on a 30000 g capacity at reference gravity gives 0.5. The ratio is clamped
    // to ±32 before gravity scales it, so a huge mass clips rather than growing without bound.
    return std::clamp(load_ / capacity_, -kMaxLoadRatio, kMaxLoadRatio) *
           static_cast<double>(siteGravity_) / static_cast<double>(rating_.referenceGravityMicro);
}

void LoadCell::retarget() {
    const double f = force();
    // Only a changed force is passed on, so repeated calls leave an unchanged target alone.
    if (f != mechanics_.target())
        mechanics_.setTarget(f);
}

void LoadCell::advance(double seconds) {
    // Zero, negative and NaN durations all fail this test and leave the state untouched.
    if (!(seconds > 0))
        return;
    retarget(); // the site's gravity may have changed
    mechanics_.advance(seconds);
    memory_.advance(seconds, mechanics_.applied());
    // With no time constant, or with the cell already at ambient, the temperature jumps there.
    // Otherwise it follows exponentially: with 600 s and a 10 C gap, one second closes about
    // 0.0167 C.
    if (thermalSeconds_ <= 0 || std::fabs(ambient_ - cellTemperature_) < 1e-9)
        cellTemperature_ = ambient_;
    else
        cellTemperature_ +=
            (ambient_ - cellTemperature_) * (1 - std::exp(-seconds / thermalSeconds_));
}

void LoadCell::settle() {
    retarget();
    mechanics_.settle();
    memory_.follow(mechanics_.applied());
}

double LoadCell::idealCounts() const {
    const double dt = cellTemperature_ - rating_.referenceTemperatureC;
    const double x = mechanics_.deflection() + memory_.offset(mechanics_.applied());
    // The bow terms vanish at x = 0 and x = 1. At x = 0.5 the S term vanishes too, so nonlinearity
    // 0.002 gives 0.5005.
    const double bowed =
        x + rating_.nonlinearity * x * (1 - x) + rating_.sShape * x * (1 - x) * (1 - 2 * x);
    // At 30 C (dt 10) with the defaults, the span grows by 13e-6*10 + 0.05e-6*100 = 1.35e-4, and
    // the zero by 10 + 1 = 11 counts.
    const double span =
        rating_.ratedSpanCounts * (1 + rating_.spanDriftPerC * dt + rating_.spanDriftPerC2 * dt * dt);
    const double zero =
        rating_.zeroCounts + rating_.zeroDriftCountsPerC * dt + rating_.zeroDriftCountsPerC2 * dt * dt;
    return zero + shock_ + span * bowed;
}

std::int32_t LoadCell::sample() {
    double v = idealCounts();
    if (noiseSigma_ > 0)
        v += noiseSigma_ * noise_.gaussian();
    // Rounding comes before clipping, so any value beyond the 24-bit range reports exactly kAdMax
    // or kAdMin, which saturated() recognises.
    v = std::clamp(std::round(v), static_cast<double>(kAdMin), static_cast<double>(kAdMax));
    return static_cast<std::int32_t>(v);
}

} // namespace opbox
