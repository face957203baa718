/*
 * Converts the box's non-volatile parameters to and from JSON, and builds a snapshot of the whole
 * box for the front end. toJson writes every stored field. nonVolatileFromJson starts from the
 * factory defaults and overrides only the keys that are present. Each value passes through a small
 * reader that checks its JSON type and range and throws std::invalid_argument naming the field,
 * and validate then checks the finished record as a whole. describe combines that record (without
 * the password), the load cell's world, the box's volatile state and the current reading into one
 * object.
 */
#include "opbox/model/state_json.h"

#include "opbox/model/load_cell.h"
#include "opbox/model/opbox_model.h"
#include "protocol/city_gravity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace opbox {

using nlohmann::json;

namespace {

// Dates are written as the CivilDate text. dateOf reads back only the ten-character form with
// dashes at positions 4 and 7.
json dateJson(const CivilDate& d) {
    return d.text();
}

// Uses the same two keys that sealOf requires, so a written seal reads back unchanged.
json sealJson(const SealRecord& s) {
    return {{"count", s.count}, {"date", dateJson(s.date)}};
}

// The state file is outside input: every value's JSON type and range are
// checked before it is converted, so nothing is narrowed, wrapped or rounded
// on the way in, and a refusal names the field.
[[noreturn]] void refuse(const std::string& field, const std::string& why) {
    throw std::invalid_argument(field + ": " + why);
}

// Quotes an offending value in a refusal. Invalid UTF-8 is replaced rather than thrown while the
// message is built, and a dump longer than 40 characters is cut to 37 plus "...", so a
// 50-character value prints as 40.
std::string shown(const json& v) {
    std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// A whole number only: a JSON value such as 3.0 is a float and is refused as the wrong type.
// Unsigned values are compared against hi as uint64, so a value above the int64 range is refused
// instead of being wrapped by get<std::int64_t>.
std::int64_t integerIn(const json& v, const std::string& field, std::int64_t lo, std::int64_t hi) {
    const std::string range = " outside " + std::to_string(lo) + ".." + std::to_string(hi);
    if (!v.is_number_integer())
        refuse(field, "wrong type, must be a whole number, got " + shown(v));
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                               : v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
        refuse(field, shown(v) + range);
    return v.get<std::int64_t>();
}

// Accepts integer and floating JSON numbers alike, converted to double. NaN and infinities are
// refused before the range test, and the bounds in the message are printed through json so they
// read like the file's own numbers.
double realIn(const json& v, const std::string& field, double lo, double hi) {
    if (!v.is_number())
        refuse(field, "wrong type, must be a number, got " + shown(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
        refuse(field, shown(v) + " outside " + json(lo).dump() + ".." + json(hi).dump());
    return d;
}

bool flagOf(const json& v, const std::string& field) {
    if (!v.is_boolean())
        refuse(field, "wrong type, must be true or false, got " + shown(v));
    return v.get<bool>();
}

// Returns a reference into the JSON value, so it is valid only as long as that value is.
const std::string& textOf(const json& v, const std::string& field) {
    if (!v.is_string())
        refuse(field, "wrong type, must be a string, got " + shown(v));
    return v.get_ref<const std::string&>();
}

// The digit lambda returns -1 at the first non-digit, and a string of the wrong shape becomes
// {0,0,0}. Both cases are left to CivilDate::valid to refuse. The lambda runs only for a ten-byte
// string, so its indices stay in bounds.
CivilDate dateOf(const json& v, const std::string& field) {
    const std::string& s = textOf(v, field);
    auto digits = [&](std::size_t at, std::size_t n) {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            value = value * 10 + (s[i] - '0');
        }
        return value;
    };
    const bool shaped = s.size() == 10 && s[4] == '-' && s[7] == '-';
    const CivilDate d =
        shaped ? CivilDate{digits(0, 4), digits(5, 2), digits(8, 2)} : CivilDate{0, 0, 0};
    if (!d.valid())
        refuse(field, "must be a date yyyy-mm-dd, got " + shown(v));
    return d;
}

// Refuses both a non-object and a missing key under the parent's field name, so a bad seal or
// point says which entry lacks what.
const json& memberOf(const json& object, const std::string& field, const char* key) {
    if (!object.is_object() || !object.contains(key))
        refuse(field, std::string("needs the key \"") + key + "\"");
    return object.at(key);
}

// The count's range is exactly that of uint32_t, so the cast cannot narrow.
SealRecord sealOf(const json& v, const std::string& field) {
    return {static_cast<std::uint32_t>(integerIn(memberOf(v, field, "count"), field + ".count", 0,
                                                 std::numeric_limits<std::uint32_t>::max())),
            dateOf(memberOf(v, field, "date"), field + ".date")};
}

// kNoCity is accepted as a code of its own without a lookup. Any other code up to it must be found
// by cityByCode, so a gap in the table is refused.
std::int32_t cityOf(const json& v, const std::string& field) {
    const auto code = static_cast<int>(integerIn(v, field, 0, wire::kNoCity));
    if (code != wire::kNoCity && !wire::cityByCode(code))
        refuse(field, "no city has the code " + std::to_string(code));
    return code;
}

// Flags bytes below 0x20 and DEL. Casting to unsigned char lets bytes of 0x80 and above, such as
// UTF-8 sequences, pass.
bool hasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Learnt spans are converter counts; far beyond the converter's range is no span.
constexpr double kMaxSpanCounts = 2147483647.0;
// A text field on the wire carries at most 255 bytes.
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kMaxVersionDigits = 32;
constexpr int kMinTemperatureC = -40;
constexpr int kMaxTemperatureC = 85;

// Reads the three keys toJson writes for each point. The span is only checked to lie in
// 0..kMaxSpanCounts here, and the caller refuses zero.
TemperaturePoint pointOf(const json& v, const std::string& field) {
    return {static_cast<std::int32_t>(integerIn(memberOf(v, field, "temperature"),
                                                field + ".temperature", kMinTemperatureC,
                                                kMaxTemperatureC)),
            static_cast<std::int32_t>(
                integerIn(memberOf(v, field, "zero_ad"), field + ".zero_ad", kAdMin, kAdMax)),
            realIn(memberOf(v, field, "span"), field + ".span", 0, kMaxSpanCounts)};
}

} // namespace

// The password is written in full here; describe removes it for snapshots.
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

// Any refusal aborts the whole load, so a caller never gets a partly read record.
NonVolatile nonVolatileFromJson(const json& j) {
    if (!j.is_object())
        throw std::invalid_argument("the state must be a JSON object");
    NonVolatile nv = factoryDefaults();
    // Keys the box does not know are left alone (the file keeps them).
    auto with = [&](const char* key, auto read) {
        if (j.contains(key))
            read(j.at(key), std::string(key));
    };
    // Builds a reader that range-checks the value and then casts it to the field's own type. For
    // example, "capacity_row": 21 is refused as "capacity_row: 21 outside 0..20".
    auto whole = [](std::int64_t lo, std::int64_t hi, auto& field) {
        return [lo, hi, &field](const json& v, const std::string& name) {
            field =
                static_cast<std::remove_reference_t<decltype(field)>>(integerIn(v, name, lo, hi));
        };
    };
    with("password", [&](const json& v, const std::string& name) {
        // Never shown in a refusal: the reason alone.
        const std::string& pw = textOf(v, name);
        // The size limit comes from wire::kMaxPassword, while the message text states 1 to 32
        // bytes.
        if (pw.empty() || pw.size() > wire::kMaxPassword || hasControlCharacter(pw))
            refuse(name, "must be 1 to 32 bytes without control characters");
        nv.password = pw;
    });
    with("hardware_id", [&](const json& v, const std::string& name) {
        const std::string& id = textOf(v, name);
        if (id.size() > kMaxText)
            refuse(name, "longer than 255 bytes");
        nv.hardwareId = id;
    });
    with("firmware_version", [&](const json& v, const std::string& name) {
        const std::string& version = textOf(v, name);
        if (version.empty() || version.size() > kMaxVersionDigits ||
            version.find_first_not_of("0123456789") != std::string::npos)
            refuse(name, "must be 1 to 32 digits, got " + shown(v));
        nv.firmware.version = version;
    });
    with("firmware_date",
         [&](const json& v, const std::string& name) { nv.firmware.date = dateOf(v, name); });
    with("capacity_row", whole(0, 20, nv.capacityRow));
    with("precision_row", whole(0, 9, nv.precisionRow));
    with("main_unit", whole(0, 7, nv.mainUnit));
    with("wind_level", whole(0, 3, nv.windLevel));
    with("country_code", whole(0, 255, nv.countryCode));
    with("power_on_protocol", whole(1, 3, nv.powerOnProtocol));
    with("zero_ad", whole(kAdMin, kAdMax, nv.zeroAd));
    // realIn allows 0, so a zero span passes the range check and is refused only by the positivity
    // test that follows.
    with("span", [&](const json& v, const std::string& name) {
        nv.span = realIn(v, name, 0, kMaxSpanCounts);
        if (!(nv.span > 0))
            refuse(name, "must be positive");
    });
    with("linearity",
         [&](const json& v, const std::string& name) { nv.linearity = realIn(v, name, -1, 1); });
    with("site_mode", whole(0, 1, nv.siteMode));
    with("calibration_city",
         [&](const json& v, const std::string& name) { nv.calibrationCity = cityOf(v, name); });
    with("calibration_gravity",
         whole(wire::kMinSiteGravity, wire::kMaxSiteGravity, nv.calibrationGravityMicro));
    with("usage_city",
         [&](const json& v, const std::string& name) { nv.usageCity = cityOf(v, name); });
    with("usage_gravity",
         whole(wire::kMinSiteGravity, wire::kMaxSiteGravity, nv.usageGravityMicro));
    with("temperature_compensation", [&](const json& v, const std::string& name) {
        nv.temperatureCompensation = flagOf(v, name);
    });
    // A present list replaces the defaults entirely, which is why it is cleared before the points
    // are read. An empty list leaves no points. A bad entry is named by its index, such as
    // "temperature_points[2].span".
    with("temperature_points", [&](const json& v, const std::string& name) {
        if (!v.is_array() || v.size() > std::size_t(kTemperaturePoints))
            refuse(name, "must be a list of at most 15 points");
        nv.temperaturePoints.clear();
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = name + "[" + std::to_string(i) + "]";
            nv.temperaturePoints.push_back(pointOf(v[i], at));
            if (!(nv.temperaturePoints.back().span > 0))
                refuse(at + ".span", "must be positive");
        }
    });
    with("certification_seal",
         [&](const json& v, const std::string& name) { nv.certificationSeal = sealOf(v, name); });
    with("actual_seal",
         [&](const json& v, const std::string& name) { nv.actualSeal = sealOf(v, name); });
    // Runs only after every present field has passed on its own, so cross-field rules see
    // converted values; its message is thrown unchanged.
    if (auto why = validate(nv))
        throw std::invalid_argument(*why);
    return nv;
}

// The reading is taken once, so all the reading fields in the snapshot come from the same moment.
json describe(const OpBoxModel& box) {
    const Reading r = box.reading();
    const auto& cell = box.cell();
    json ranges = json::array();
    for (const auto& range : box.rangePlan().ranges())
        ranges.push_back({{"limit_g", range.limitGrams}, {"e_g", range.divisionGrams}});
    // The password stays in the state file; a snapshot only says there is one.
    json nonvolatile = toJson(box.nonVolatile());
    // The password is replaced by a flag; password_set is written as true without checking the
    // stored text.
    nonvolatile.erase("password");
    nonvolatile["password_set"] = true;
    return {
        {"nonvolatile", nonvolatile},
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
