// Report frames, box to host: each report's contents, its encoder (the
// simulator's) and its decoder (the library's), side by side.
#pragma once

#include "protocol/commands.h"
#include "protocol/frame_codec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace wire {

inline constexpr std::size_t kTemperaturePoints = 15;

struct WeightReport {
    double net = 0, tare = 0, gross = 0;
    std::uint8_t kind = 0, decimals = 0, unitIndex = 0;
    std::int32_t rawAd = 0, filteredAd = 0, zeroAd = 0, weightAd = 0;
    std::uint16_t status = 0;
    bool operator==(const WeightReport&) const = default;
};

struct OpBoxInfoReport {
    std::int32_t softUnlocked = 0, hardUnlocked = 0, mainUnit = 0, scaleType = 0, precision = 0,
                 gravityMicro = 0;
    bool operator==(const OpBoxInfoReport&) const = default;
};

struct VersionReport {
    std::string versionText;
    std::int32_t date1 = 0, date2 = 0, date3 = 0; // year, month, day
    bool operator==(const VersionReport&) const = default;
};

struct TemperaturePoint {
    std::int32_t temperature = 0, zeroAd = 0;
    double span = 0;
    bool operator==(const TemperaturePoint&) const = default;
};

struct TemperatureReport {
    std::int32_t compensating = 0, compensationLevel = 0, pointCount = 0;
    std::array<TemperaturePoint, kTemperaturePoints> points{};
    bool operator==(const TemperatureReport&) const = default;
};

struct CountryCodeReport {
    std::int32_t countryCode = 0;
    bool operator==(const CountryCodeReport&) const = default;
};

struct EventReport {
    std::int32_t code = 0; // an Event
    bool operator==(const EventReport&) const = default;
};

using BoxReport = std::variant<WeightReport, OpBoxInfoReport, VersionReport, TemperatureReport,
                               CountryCodeReport, EventReport>;

// Whether `cmd` is one of the box's report codes.
bool isReportCode(std::uint8_t cmd);

// The report's code.
Report reportCode(const BoxReport& report);

// The frame of a report with this SEQ (kUnsolicited for none).
Frame encodeReport(std::uint8_t seq, const BoxReport& report);

// The report a frame carries; nullopt when it is no report or its payload
// does not have the report's exact size.
std::optional<BoxReport> decodeReport(const Frame& frame);

} // namespace wire
