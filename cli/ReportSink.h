// The box's reports as the command line keeps them. Reports a call provokes
// arrive on the calling thread before it returns and are kept as the latest
// of their kind; streamed weights arrive on the library's reader thread and
// queue up for `weight --watch`.
#pragma once

#include "rules/WeightReport.h"
#include "wegrix/include/wegrix.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace kq3::cli {

// A weight report with the time it arrived.
struct WeightReading : kq3::WeightReport {
    std::chrono::system_clock::time_point time;
};

struct BoxInfo {
    std::int32_t softUnlocked = 0;
    std::int32_t hardUnlocked = 0;
    std::int32_t mainUnit = 0;
    std::int32_t scaleType = 0;
    std::int32_t precision = 0;
    std::int32_t gravityMicro = 0;
};

struct VersionInfo {
    std::string version;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

struct TemperatureTable {
    std::int32_t compensating = 0;
    std::int32_t level = 0;
    std::int32_t pointCount = 0;
    WgTemperaturePoints points{};
};

// Registers the callbacks with the library; call once before the first call.
void registerReportCallbacks();

// The latest provoked reports; each is cleared by forgetProvokedReports().
void forgetProvokedReports();
std::optional<WeightReading> lastWeight();
std::optional<BoxInfo> lastInfo();
std::optional<VersionInfo> lastVersion();
std::optional<TemperatureTable> lastTemperature();
std::optional<std::int32_t> lastCountryCode();

// Streamed weights: collected only between startCollecting() and the end.
void startCollecting();
// Waits up to `limit` for the next streamed weight.
std::optional<WeightReading> nextStreamedWeight(std::chrono::milliseconds limit);
// Text weight lines (active and passive protocols) received since
// startCollecting(): kq3-cli watches weight reports only, so these tell why
// a watch sees none.
std::int64_t textWeightLinesSeen();

} // namespace kq3::cli
