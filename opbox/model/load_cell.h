// The load cell and the AD converter behind it: mass on the platform in, raw
// AD counts out. This is the physical world the box measures; it knows nothing
// of the box's calibration.
#pragma once

#include "opbox/model/gravity.h"
#include "opbox/model/noise_source.h"

#include <cstdint>

namespace opbox {

struct LoadCellSpec {
    // Counts with nothing on the platform, at the reference temperature.
    double zeroCounts = 84210;
    // Counts added by a load equal to the rated capacity, at the reference
    // gravity and temperature. The simulated cell always matches the capacity
    // the box is set to, as a technician fits the right cell.
    double ratedSpanCounts = 300000;
    // Gravity of the factory where the cell's nominal output was measured,
    // millionths of m/s^2.
    std::int32_t referenceGravityMicro = factoryGravityMicro();
    double referenceTemperatureC = 20;
    double zeroDriftCountsPerC = 10;
    double spanDriftPerC = 20e-6;
    // Bow of the characteristic: the output at a fraction x of the rated
    // load is x (1 + nonlinearity (1 - x)), exact at 0 and at full load.
    double nonlinearity = 0.002;
};

inline constexpr std::int32_t kAdMax = 8388607; // 24-bit converter
inline constexpr std::int32_t kAdMin = -8388608;
// The converter clips long before the force reaches this many capacities, so
// a larger mass (or a larger lift) reads like this one: clipped.
inline constexpr double kMaxLoadRatio = 32;
// A zero moved further than the converter's whole range reads clipped anyway.
inline constexpr double kMaxShockCounts = 2.0 * (double(kAdMax) - double(kAdMin));
inline constexpr double kMinAmbientC = -40; // the box's operating range
inline constexpr double kMaxAmbientC = 85;
inline constexpr double kMaxNoiseCounts = double(kAdMax) - double(kAdMin);

class LoadCell {
public:
    LoadCell(LoadCellSpec spec, std::uint32_t seed) : spec_(spec), noise_(seed) {}

    // Physical inputs outside what a cell can take are held at the limit; a
    // value that is not a number changes nothing.
    void setLoadGrams(double grams);
    void setRatedCapacityGrams(double grams) { capacity_ = grams; }
    void setTemperatureC(double c);
    void setNoiseCounts(double sigma);
    void setSiteGravityMicro(std::int32_t g) { siteGravity_ = g; }
    // A mechanical shock bends the cell: its zero moves for good.
    void addShockCounts(double counts);

    double loadGrams() const { return load_; }
    double temperatureC() const { return temperature_; }
    double noiseCounts() const { return noiseSigma_; }
    std::int32_t siteGravityMicro() const { return siteGravity_; }
    double shockCounts() const { return shock_; }
    const LoadCellSpec& spec() const { return spec_; }

    // The converter's output without noise, not yet clipped.
    double idealCounts() const;
    // One conversion: ideal counts plus noise, clipped to the converter's range.
    std::int32_t sample();
    static bool saturated(std::int32_t ad) { return ad == kAdMax || ad == kAdMin; }

private:
    LoadCellSpec spec_;
    NoiseSource noise_;
    double load_ = 0;
    double capacity_ = 30000;
    double temperature_ = 20;
    double noiseSigma_ = 3;
    std::int32_t siteGravity_ = factoryGravityMicro();
    double shock_ = 0;
};

} // namespace opbox
