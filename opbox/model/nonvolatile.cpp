/*
 * Builds the factory parameter set and checks any parameter set against the wire tables.
 * factoryDefaults() fills the gravity and linearity fields that the struct leaves at zero.
 * validate() returns the first broken rule as a message, or nullopt when every field is in range.
 */
#include "opbox/model/nonvolatile.h"

#include "opbox/model/load_cell.h"
#include "protocol/city_gravity.h"
#include "protocol/commands.h"
#include "protocol/scale_tables.h"
#include "protocol/weighing_units.h"

namespace opbox {

NonVolatile factoryDefaults() {
    NonVolatile nv;
    // Both sites at the factory gravity make the usage-to-calibration ratio 1, so the reading
    // carries no gravity correction.
    nv.calibrationGravityMicro = wire::factoryGravityMicro();
    nv.usageGravityMicro = wire::factoryGravityMicro();
    // The factory learnt the bow of the cell it fitted.
    nv.linearity = LoadCellRating{}.nonlinearity;
    return nv;
}

std::optional<std::string> validate(const NonVolatile& nv) {
    // A site passes with either no city or a known city code, and a gravity inside the site range;
    // the calibration and usage sites share this rule.
    auto siteOk = [](int city, std::int32_t g) {
        return (city == wire::kNoCity || wire::cityByCode(city)) && g >= wire::kMinSiteGravity &&
               g <= wire::kMaxSiteGravity;
    };
    // The checks run in order, and only the first failure is reported.
    if (nv.password.empty() || nv.password.size() > wire::kMaxPassword)
        return "password must have 1 to 32 characters";
    if (!wire::capacityGrams(nv.capacityRow))
        return "capacity row outside 0..20";
    if (!wire::precisionClass(nv.precisionRow))
        return "precision row outside 0..9";
    if (!wire::weighingUnitOfMainUnit(nv.mainUnit))
        return "main unit outside 0..7";
    if (nv.windLevel < 0 || nv.windLevel > 3)
        return "wind level outside 0..3";
    if (nv.countryCode < 0 || nv.countryCode > 255)
        return "country code outside 0..255";
    if (nv.powerOnProtocol < 1 || nv.powerOnProtocol > 3)
        return "power-on protocol outside 1..3";
    // The negated comparison rejects a NaN span as well as zero and negative ones, and the same
    // holds for each temperature point below.
    if (!(nv.span > 0))
        return "span must be positive";
    if (nv.siteMode != 0 && nv.siteMode != 1)
        return "site mode must be 0 or 1";
    if (!siteOk(nv.calibrationCity, nv.calibrationGravityMicro) ||
        !siteOk(nv.usageCity, nv.usageGravityMicro))
        return "site gravity outside 9700000..9900000 or unknown city";
    if (nv.temperaturePoints.size() > kTemperaturePoints)
        return "more than 15 temperature points";
    for (const auto& p : nv.temperaturePoints) {
        if (!(p.span > 0))
            return "temperature point with a span that is not positive";
    }
    return std::nullopt;
}

} // namespace opbox
