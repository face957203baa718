// What the library hands to the report callbacks: the contents of a report
// frame (laid out by the codec, protocol/reports.h) or a parsed weight line.
#pragma once

#include "protocol/frame_codec.h"
#include "protocol/reports.h"
#include "protocol/text_weight_line.h"

#include <optional>
#include <variant>

namespace wegrix {

using wire::CountryCodeReport;
using wire::EventReport;
using wire::OpBoxInfoReport;
using wire::TemperaturePoint;
using wire::TemperatureReport;
using wire::VersionReport;
using wire::WeightReport;

using DeviceReport = std::variant<WeightReport, OpBoxInfoReport, VersionReport, TemperatureReport,
                                  CountryCodeReport, EventReport, wire::TextWeightReport>;

// The report a frame carries; nullopt when it is no report or its payload
// does not have the report's exact size.
std::optional<DeviceReport> decodeDeviceReport(const wire::Frame& frame);

} // namespace wegrix
