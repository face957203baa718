// Grams in one unit of a weight report's unit row: the runner judges grams,
// whatever unit the box shows.
#pragma once

#include <optional>

namespace kq3::verification {

// None for a row outside the box's unit table.
std::optional<double> gramsPerReportUnit(int unitRow);

} // namespace kq3::verification
