#include "opbox/model/state_json.h"

#include "opbox/model/opbox_model.h"

#include <stdexcept>

namespace opbox {

using nlohmann::json;

namespace {

json dateJson(const CivilDate& d) {
    return d.text();
}

CivilDate dateFrom(const json& j) {
    const auto s = j.get<std::string>();
    int y = 0, m = 0, d = 0;
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3)
        throw std::invalid_argument("date must read yyyy-mm-dd: " + s);
    return {y, m, d};
}

json sealJson(const SealRecord& s) {
    return {{"count", s.count}, {"date", dateJson(s.date)}};
}

SealRecord sealFrom(const json& j) {
    return {j.at("count").get<std::uint32_t>(), dateFrom(j.at("date"))};
}

template <typename T> void take(const json& j, const char* key, T& field) {
    if (j.contains(key))
        field = j.at(key).get<T>();
}

} // namespace

json toJson(const NonVolatile& nv) {
    json points = json::array();
    for (const auto& p : nv.temperaturePoints)
        points.push_back(
            {{"temperature", p.temperatureC}, {"zero_ad", p.zeroAd}, {"span", p.span}});
    return {
        {"password", nv.password},
        {"hardware_id", nv.hardwareId},
        {"firmware_version", nv.firmware.version},
        {"firmware_date", dateJson(nv.firmware.date)},
        {"capacity_row", nv.capacityRow},
        {"precision_row", nv.precisionRow},
        {"main_unit", nv.mainUnit},
        {"wind_level", nv.windLevel},
        {"country_code", nv.countryCode},
        {"power_on_protocol", nv.powerOnProtocol},
        {"zero_ad", nv.zeroAd},
        {"span", nv.span},
        {"linearity", nv.linearity},
        {"site_mode", nv.siteMode},
        {"calibration_city", nv.calibrationCity},
        {"calibration_gravity", nv.calibrationGravityMicro},
        {"usage_city", nv.usageCity},
        {"usage_gravity", nv.usageGravityMicro},
        {"temperature_compensation", nv.temperatureCompensation},
        {"temperature_points", points},
        {"certification_seal", sealJson(nv.certificationSeal)},
        {"actual_seal", sealJson(nv.actualSeal)},
    };
}

NonVolatile nonVolatileFromJson(const json& j) {
    if (!j.is_object())
        throw std::invalid_argument("the state must be a JSON object");
    NonVolatile nv = factoryDefaults();
    try {
        take(j, "password", nv.password);
        take(j, "hardware_id", nv.hardwareId);
        take(j, "firmware_version", nv.firmware.version);
        if (j.contains("firmware_date"))
            nv.firmware.date = dateFrom(j.at("firmware_date"));
        take(j, "capacity_row", nv.capacityRow);
        take(j, "precision_row", nv.precisionRow);
        take(j, "main_unit", nv.mainUnit);
        take(j, "wind_level", nv.windLevel);
        take(j, "country_code", nv.countryCode);
        take(j, "power_on_protocol", nv.powerOnProtocol);
        take(j, "zero_ad", nv.zeroAd);
        take(j, "span", nv.span);
        take(j, "linearity", nv.linearity);
        take(j, "site_mode", nv.siteMode);
        take(j, "calibration_city", nv.calibrationCity);
        take(j, "calibration_gravity", nv.calibrationGravityMicro);
        take(j, "usage_city", nv.usageCity);
        take(j, "usage_gravity", nv.usageGravityMicro);
        take(j, "temperature_compensation", nv.temperatureCompensation);
        if (j.contains("temperature_points")) {
            nv.temperaturePoints.clear();
            for (const auto& p : j.at("temperature_points"))
                nv.temperaturePoints.push_back({p.at("temperature").get<std::int32_t>(),
                                                p.at("zero_ad").get<std::int32_t>(),
                                                p.at("span").get<double>()});
        }
        if (j.contains("certification_seal"))
            nv.certificationSeal = sealFrom(j.at("certification_seal"));
        if (j.contains("actual_seal"))
            nv.actualSeal = sealFrom(j.at("actual_seal"));
    } catch (const json::exception& e) {
        throw std::invalid_argument(e.what());
    }
    if (auto why = validate(nv))
        throw std::invalid_argument(*why);
    return nv;
}

json describe(const OpBoxModel& box) {
    const Reading r = box.reading();
    const auto& cell = box.cell();
    json ranges = json::array();
    for (const auto& range : box.rangePlan().ranges())
        ranges.push_back({{"limit_g", range.limitGrams}, {"e_g", range.divisionGrams}});
    return {
        {"nonvolatile", toJson(box.nonVolatile())},
        {"world",
         {{"load_g", cell.loadGrams()},
          {"temperature_c", cell.temperatureC()},
          {"noise_counts", cell.noiseCounts()},
          {"site_gravity", cell.siteGravityMicro()},
          {"shock_counts", cell.shockCounts()},
          {"vibration_counts", cell.vibrationCounts()},
          {"thermal_s", cell.thermalSeconds()},
          {"cell_temperature_c", cell.cellTemperatureC()},
          {"creep_counts", cell.creepCounts()}}},
        {"box",
         {{"uptime_ms", box.uptimeMs()},
          {"protocol", box.protocol()},
          {"rate", box.rate()},
          {"connected", box.connected()},
          {"factory_mode", box.factoryMode()},
          {"soft_unlocked", box.softUnlocked()},
          {"hard_unlocked", box.hardUnlocked()},
          {"diagnostics", box.diagnostics()},
          {"power_on_zero_done", box.powerOnZeroDone()},
          {"zero_tracking", box.zeroTracking()},
          {"temperature_sensor_c", box.temperatureSensorC()},
          {"capacity_g", box.capacityGramsNow()},
          {"ranges", ranges},
          {"bootloader",
           {{"active", box.bootActive()},
            {"blocks", box.bootloader().blocksWritten()},
            {"bytes", box.bootloader().bytesWritten()}}}}},
        {"reading",
         {{"net", r.net},
          {"tare", r.tare},
          {"gross", r.gross},
          {"kind", r.kind},
          {"decimals", r.decimals},
          {"unit", r.unit},
          {"raw_ad", r.rawAd},
          {"filtered_ad", r.filteredAd},
          {"zero_ad", r.zeroAd},
          {"weight_ad", r.weightAd},
          {"status", r.status},
          {"stable", r.stable},
          {"fault", r.fault},
          {"gross_g", r.grossGrams},
          {"e_g", r.divisionGrams}}},
    };
}

} // namespace opbox
