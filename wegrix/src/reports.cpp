/*
 * Decodes a frame with the codec and rewraps whichever report it holds as a DeviceReport.
 */
#include "reports.h"

namespace wegrix {

std::optional<DeviceReport> decodeDeviceReport(const wire::Frame& frame) {
    auto report = wire::decodeReport(frame);
    if (!report)
        return std::nullopt;
    return std::visit([](auto& r) { return DeviceReport{std::move(r)}; }, *report);
}

} // namespace wegrix
