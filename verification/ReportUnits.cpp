/*
 * Maps a weight report's unit row to the grams in one unit: rows 0, 1 and 2 give 1, 1000 and 1e6,
 * and any other row gives none.
 */
#include "verification/ReportUnits.h"

namespace kq3::verification {

std::optional<double> gramsPerReportUnit(int unitRow) {
    switch (unitRow) {
    case 0:
        return 1.0;
    case 1:
        return 1000.0;
    case 2:
        return 1e6;
    default:
        return std::nullopt;
    }
}

} // namespace kq3::verification
