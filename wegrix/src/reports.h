// Reports from the box, decoded from their frames (or text lines) into the
// values the report callbacks take.
#pragma once

#include "protocol/frame_codec.h"
#include "protocol/text_weight_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace wegrix {

struct WeightReport {
    double net = 0, tare = 0, gross = 0;
    std::uint8_t kind = 0, decimals = 0, unitIndex = 0;
    std::int32_t rawAd = 0, filteredAd = 0, zeroAd = 0, weightAd = 0;
    std::uint16_t status = 0;
};

struct OpBoxInfoReport {
    std::int32_t softUnlocked = 0, hardUnlocked = 0, mainUnit = 0, scaleType = 0, precision = 0,
                 gravityMicro = 0;
};

struct VersionReport {
    std::string versionText;
    std::int32_t date1 = 0, date2 = 0, date3 = 0;
};

struct TemperaturePoint {
    std::int32_t temperature = 0, zeroAd = 0;
    double span = 0;
};

struct TemperatureReport {
    std::int32_t compensating = 0, compensationLevel = 0, pointCount = 0;
    std::array<TemperaturePoint, 15> points{};
};

struct CountryCodeReport {
    std::int32_t countryCode = 0;
};

struct EventReport {
    std::int32_t code = 0;
};

using DeviceReport = std::variant<WeightReport, OpBoxInfoReport, VersionReport, TemperatureReport,
                                  CountryCodeReport, EventReport, wire::TextWeightReport>;

// Whether `cmd` is one of the box's report codes.
bool isReportCode(std::uint8_t cmd);

// The report a frame carries; nullopt when it is no report or its payload
// does not have the report's exact size.
std::optional<DeviceReport> decodeReport(const wire::Frame& frame);

} // namespace wegrix
