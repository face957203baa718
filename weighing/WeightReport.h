// One weight report of the digital protocol, as the box sent it: what the
// trend and its CSV log keep of each report.
#pragma once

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

    bool stable() const { return (status & 0x01) != 0; }
    bool overflow() const { return (status & 0x02) != 0; }
    // Kinds 0, 1 and 2 carry a net weight; the AD diagnostic (127) and the
    // status-only kinds do not, nor does a report with the overflow bit.
    bool carriesNet() const { return (kind == 0 || kind == 1 || kind == 2) && !overflow(); }
};

} // namespace kq3
