// The load cell and the AD converter behind it: mass on the platform in, raw
// AD counts out. This is the physical world the box measures; it knows nothing
// of the box's calibration. Time moves through advance(): the platform rings
// after a load change, the cell creeps and follows the ambient temperature.
#pragma once

#include "opbox/model/cell_memory.h"
#include "opbox/model/noise_source.h"
#include "opbox/model/platform_mechanics.h"
#include "protocol/city_gravity.h"

#include <cstdint>

namespace opbox {

struct LoadCellRating {
    // Counts with nothing on the platform, at the reference temperature.
    double zeroCounts = 84210;
    // Counts added by a load equal to the rated capacity, at the reference
    // gravity and temperature. The simulated cell always matches the capacity
    // the box is set to, as a technician fits the right cell.
    double ratedSpanCounts = 300000;
    // Gravity of the factory where the cell's nominal output was measured,
    // millionths of m/s^2.
    std::int32_t referenceGravityMicro = wire::factoryGravityMicro();
    double referenceTemperatureC = 20;
    // Temperature effects of a trade-grade cell, slightly curved: with dT
    // the cell's distance from the reference temperature, the zero moves by
    // z1 dT + z2 dT^2 counts and the span by s1 dT + s2 dT^2. An uncompensated
    // scale of 3000 divisions stays within its errors over -10..40 C, one of
    // 6000 needs the temperature compensation.
    double zeroDriftCountsPerC = 1;
    double zeroDriftCountsPerC2 = 0.01;
    double spanDriftPerC = 13e-6;
    double spanDriftPerC2 = 0.05e-6;
    // The cell reaches the ambient temperature with this time constant.
    double thermalSeconds = 600;
    // Bow of the characteristic: the output at a fraction x of the rated
    // load is x + n x (1 - x) + s x (1 - x) (1 - 2 x): a quadratic bow,
    // exact at 0 and full load, and an S-shaped rest that vanishes at half
    // load too, so the box's quadratic correction leaves it in place.
    double nonlinearity = 0.002;
    double sShape = 6e-5;
    // Vibration of the platform from the floor, rms counts.
    double vibrationCounts = 0.5;
    MechanicsRating mechanics;
    CellMemoryRating memory;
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
inline constexpr double kMaxThermalSeconds = 86400;

// Share of the instrument's maximum permissible error that its load cell may
// take.
inline constexpr double kLoadCellErrorShare = 0.7;

class LoadCell {
public:
    LoadCell(LoadCellRating rating, std::uint32_t seed);

    // Physical inputs outside what a cell can take are held at the limit; a
    // value that is not a number changes nothing.
    void setLoadGrams(double grams);
    // Fits a cell for this capacity whose error allowance at the rated load
    // is `allowance` (a fraction of it), as a technician fits the right cell.
    void fitFor(double capacityGrams, double allowance);
    void setTemperatureC(double c);
    void setNoiseCounts(double sigma);
    void setVibrationCounts(double rms);
    void setThermalSeconds(double seconds);
    void setSiteGravityMicro(std::int32_t g) { siteGravity_ = g; }
    // A mechanical shock bends the cell: its zero moves for good.
    void addShockCounts(double counts);

    double loadGrams() const { return load_; }
    double temperatureC() const { return ambient_; }
    double cellTemperatureC() const { return cellTemperature_; }
    double noiseCounts() const { return noiseSigma_; }
    double vibrationCounts() const { return vibrationCounts_; }
    double thermalSeconds() const { return thermalSeconds_; }
    std::int32_t siteGravityMicro() const { return siteGravity_; }
    double shockCounts() const { return shock_; }
    double creepCounts() const { return memory_.creep() * rating_.ratedSpanCounts; }
    const LoadCellRating& rating() const { return rating_; }
    const CellMemory& memory() const { return memory_; }

    // Time passes: the platform moves, the cell creeps and warms or cools.
    void advance(double seconds);
    // The platform comes to rest under its load (as at power-on).
    void settle();

    // The converter's output without noise, not yet clipped.
    double idealCounts() const;
    // One conversion: ideal counts plus noise, clipped to the converter's range.
    std::int32_t sample();
    static bool saturated(std::int32_t ad) { return ad == kAdMax || ad == kAdMin; }

private:
    // The static force of the load, as a fraction of the rated load.
    double force() const;
    void retarget();

    LoadCellRating rating_;
    NoiseSource noise_;
    PlatformMechanics mechanics_;
    CellMemory memory_;
    double load_ = 0;
    double capacity_ = 30000;
    double ambient_ = 20;
    double cellTemperature_ = 20;
    double noiseSigma_ = 3;
    double vibrationCounts_;
    double thermalSeconds_;
    std::int32_t siteGravity_ = wire::factoryGravityMicro();
    double shock_ = 0;
};

} // namespace opbox
