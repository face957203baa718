// The box's table rows in English words, for people and scripts reading the
// command line's output, and the names the command line takes for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kq3::cli {

// Weighing unit of a weight report (rows 0..15).
std::string weighingUnitName(std::int32_t row);
// Main unit of the status report and of `unit NAME` (rows 0..7).
std::string mainUnitName(std::int32_t row);
std::optional<std::int32_t> mainUnitRow(const std::string& name);
std::string precisionClassName(std::int32_t row);
// Precision rows run from 0 to this.
inline constexpr std::int32_t kLastPrecisionRow = 9;
// "digital" 3, "active" 1, "passive" 2.
std::optional<std::int32_t> protocolNumber(const std::string& name);

} // namespace kq3::cli
