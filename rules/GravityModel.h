// The gravity model: how the state of a site's inputs becomes the pair (city
// code, gravity value) the box is calibrated with, and the corrected gravity
// of a reference weight. Window-free, so scripts can use it as the window does.
//
// Gravity is a double in m/s² here and an integer in millionths of m/s² across
// the device boundary (9.7936 m/s² is 9793600).
#pragma once

#include "text/TextTables.h"

#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace kq3 {

// City code of a site that is not given by a city.
inline constexpr std::uint8_t kNoCity = 255;

using CityTable = std::array<CodedText, kCityRows>;

// Code (low 8 bits) of the first row named exactly `name`; kNoCity if none is.
std::uint8_t LookupCityCode(const CityTable& cities, const QString& name);

// Gravity at a latitude in degrees and an altitude in metres above sea level:
// g = 9.80665 × (1 − 0.00265 × cos 2φ) / (1 + 2h / 6371000), in m/s².
double gravityAtLatitudeAltitude(double latitudeDegrees, double altitudeMetres);

// Nearest integer, ties to even.
double roundHalfEven(double value);

// A gravity in millionths of m/s² as the integer the box receives. The value
// goes through 15 significant digits first, which absorbs the representation
// error of a typed decimal (9.7936 × 10^6 gives 9793600); a fraction that
// survives it, or a value outside 32 bits, is a conversion error.
QString gravityValueText(double micro);
std::int32_t toGravityValue(double micro);

// The inputs of one site as the technician left them. Exactly one choice is
// normally checked; the texts of the others are not read.
struct SiteEntry {
    bool byGravity = false;
    QString gravityText; // m/s², with the system's decimal separator
    bool byLatitudeAltitude = false;
    QString latitudeText; // degrees
    QString altitudeText; // metres
    bool byCity = false;
    QString cityName;
};

struct SiteParameters {
    std::uint8_t cityCode = kNoCity;
    std::int32_t gravityValue = 0; // 0 when the site is given by a city
    bool operator==(const SiteParameters&) const = default;
};

struct CalibrationSites {
    SiteParameters calibration;
    SiteParameters usage;
    bool operator==(const CalibrationSites&) const = default;
};

// Reads both sites. The order fixes which bad text is reported: typed
// gravities (calibration, usage), latitudes and altitudes (calibration,
// usage), cities, then the integer conversion of each gravity.
CalibrationSites readSites(const SiteEntry& calibration, const SiteEntry& usage,
                           const CityTable& cities);

// The gravity correction: the weight AD value full-scale capacity gives.
inline constexpr double kFullScaleCount = 30000;
// Accepted corrected gravity values (9.75 to 9.8327 m/s²).
inline constexpr std::int32_t kLowestGravityValue = 9750000;
inline constexpr std::int32_t kHighestGravityValue = 9832700;

// A division by zero in the correction (reference weight or capacity 0).
class ArithmeticError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The gravity value at which the box's reading of `referenceGrams` would be
// exact: round(10^6 × weightAd × boxGravity × capacityGrams / (reference × 30000)),
// ties to even. Throws ArithmeticError when a divisor is 0.
double correctedGravityValue(std::int32_t weightAd, double boxGravity, std::int32_t capacityGrams,
                             std::int32_t referenceGrams);
bool isAcceptedGravityValue(double value);

} // namespace kq3
