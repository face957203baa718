/*
 * Turns a site's typed gravity, latitude and altitude, or city into the city code and integer
 * gravity the box receives. It also computes the gravity at which a reference weight would read
 * exactly. readSites fills one ReadSite per site through three readers, each acting only when its
 * choice is checked, then converts both gravities to integers. Bad texts surface as
 * ConversionError, zero divisors as ArithmeticError.
 */
#include "rules/GravityModel.h"

#include "rules/NumberParsing.h"

#include <cmath>
#include <numbers>

namespace kq3 {

namespace {

constexpr double kNormalGravity = 9.80665;     // m/s²
constexpr double kLatitudeFactor = 0.00265;    // of cos 2φ
constexpr double kEarthRadiusMetres = 6371000; // mean radius
constexpr double kMicro = 1000000;

double divide(double dividend, double divisor) {
    if (divisor == 0)
        throw ArithmeticError("Floating point division by zero");
    return dividend / divisor;
}

// Provisional gravity of one site, in millionths of m/s², before its integer
// conversion. The checked choices are applied in a fixed order.
struct ReadSite {
    std::uint8_t cityCode = kNoCity;
    double micro = 0.0;
};

void readTypedGravity(const SiteEntry& entry, ReadSite& site) {
    if (entry.byGravity)
        site.micro = parseTypedFloat(entry.gravityText) * kMicro;
}

void readLatitudeAltitude(const SiteEntry& entry, ReadSite& site) {
    if (!entry.byLatitudeAltitude)
        return;
    const double latitude = parseTypedFloat(entry.latitudeText);
    const double altitude = parseTypedFloat(entry.altitudeText);
    // Rounded because the formula seldom gives a whole millionth. For example, at 45° and sea
    // level cos 2φ is 0, giving 9.80665 m/s², or 9806650.
    site.micro = roundHalfEven(gravityAtLatitudeAltitude(latitude, altitude) * kMicro);
}

void readCity(const SiteEntry& entry, const CityTable& cities, ReadSite& site) {
    if (entry.byCity)
        site.cityCode = LookupCityCode(cities, entry.cityName);
}

} // namespace

std::uint8_t LookupCityCode(const CityTable& cities, const QString& name) {
    for (const CodedText& row : cities) {
        if (row.text == name)
            return static_cast<std::uint8_t>(row.code & 0xFF);
    }
    return kNoCity;
}

double gravityAtLatitudeAltitude(double latitudeDegrees, double altitudeMetres) {
    // Latitudes are typed from a map, in degrees; the formula wants radians.
    const double phi = latitudeDegrees * std::numbers::pi / 180.0;
    const double numerator = (1 - std::cos(2 * phi) * kLatitudeFactor) * kNormalGravity;
    const double denominator = 2 * altitudeMetres / kEarthRadiusMetres + 1;
    return numerator / denominator;
}

double roundHalfEven(double value) {
    // The default floating-point environment rounds to nearest, ties to even.
    return std::nearbyint(value);
}

QString gravityValueText(double micro) {
    return QString::number(micro, 'g', 15);
}

std::int32_t toGravityValue(double micro) {
    return parseInteger(gravityValueText(micro));
}

CalibrationSites readSites(const SiteEntry& calibration, const SiteEntry& usage,
                           const CityTable& cities) {
    ReadSite calibrationSite;
    ReadSite usageSite;
    // Each kind of reading runs for both sites before the next kind starts, so a bad typed gravity
    // in the usage site is reported before a bad latitude in the calibration site.
    readTypedGravity(calibration, calibrationSite);
    readTypedGravity(usage, usageSite);
    readLatitudeAltitude(calibration, calibrationSite);
    readLatitudeAltitude(usage, usageSite);
    readCity(calibration, cities, calibrationSite);
    readCity(usage, cities, usageSite);
    CalibrationSites sites;
    sites.calibration = {calibrationSite.cityCode, toGravityValue(calibrationSite.micro)};
    sites.usage = {usageSite.cityCode, toGravityValue(usageSite.micro)};
    return sites;
}

double correctedGravityValue(std::int32_t weightAd, double boxGravity, std::int32_t capacityGrams,
                             std::int32_t referenceGrams) {
    const double measured = weightAd * boxGravity;
    // Example: a reference of 15000 g on a capacity of 30000 g expects 15000 counts. A weight AD
    // of 15000 at 9.8 m/s² then gives 147000 / 15000 = 9.8, returned as 9800000.
    const double expectedCount = divide(referenceGrams, capacityGrams) * kFullScaleCount;
    const double corrected = divide(measured, expectedCount);
    return roundHalfEven(corrected * kMicro);
}

bool isAcceptedGravityValue(double value) {
    return value >= kLowestGravityValue && value <= kHighestGravityValue;
}

} // namespace kq3
