// One weight report of the digital protocol, as the box sent it. The weight
// callback's arguments are unpacked into it once, by weightReportOf(); the
// device layer, the window, the trend, its CSV log and kq3-cli all take it.
#pragma once

#include "wegrix/include/wegrix.h"

#include <cstdint>

namespace kq3 {

struct WeightReport {
    double net = 0.0;
    double tare = 0.0;
    double gross = 0.0;
    std::int32_t kind = 0;
    std::int32_t decimals = 0;
    std::int32_t unitIndex = 0;
    std::int32_t rawAd = 0;
    std::int32_t filteredAd = 0;
    std::int32_t zeroAd = 0;
    std::int32_t weightAd = 0;
    std::int32_t status = 0;

    bool stable() const { return (status & WG_STATUS_STABLE) != 0; }
    bool overflow() const { return (status & WG_STATUS_OVERFLOW) != 0; }
    // Kinds 0, 1 and 2 carry a net weight; the AD diagnostic (127) and the
    // status-only kinds do not, nor does a report with the overflow bit.
    bool carriesNet() const { return (kind == 0 || kind == 1 || kind == 2) && !overflow(); }
};

// The weight callback's arguments (WgWeightReport), in its order.
inline WeightReport weightReportOf(double net, double tare, double gross, std::int32_t kind,
                                   std::int32_t decimals, std::int32_t unitIndex,
                                   std::int32_t rawAd, std::int32_t filteredAd, std::int32_t zeroAd,
                                   std::int32_t weightAd, std::int32_t status) {
    return {net,   tare,       gross,  kind,     decimals, unitIndex,
            rawAd, filteredAd, zeroAd, weightAd, status};
}

} // namespace kq3
