#include "reports.h"

#include "protocol/commands.h"
#include "protocol/payload.h"

namespace wegrix {

namespace {

template <class T> std::optional<DeviceReport> finish(const wire::PayloadReader& in, T report) {
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    return DeviceReport{std::move(report)};
}

std::optional<DeviceReport> weight(wire::PayloadReader in) {
    WeightReport r;
    r.net = in.f64().value_or(0);
    r.tare = in.f64().value_or(0);
    r.gross = in.f64().value_or(0);
    r.kind = in.u8().value_or(0);
    r.decimals = in.u8().value_or(0);
    r.unitIndex = in.u8().value_or(0);
    r.rawAd = in.i32().value_or(0);
    r.filteredAd = in.i32().value_or(0);
    r.zeroAd = in.i32().value_or(0);
    r.weightAd = in.i32().value_or(0);
    r.status = in.u16().value_or(0);
    return finish(in, r);
}

std::optional<DeviceReport> opBoxInfo(wire::PayloadReader in) {
    OpBoxInfoReport r;
    r.softUnlocked = in.i32().value_or(0);
    r.hardUnlocked = in.i32().value_or(0);
    r.mainUnit = in.i32().value_or(0);
    r.scaleType = in.i32().value_or(0);
    r.precision = in.i32().value_or(0);
    r.gravityMicro = in.i32().value_or(0);
    return finish(in, r);
}

std::optional<DeviceReport> version(wire::PayloadReader in) {
    VersionReport r;
    r.versionText = in.text().value_or("");
    r.date1 = in.i32().value_or(0);
    r.date2 = in.i32().value_or(0);
    r.date3 = in.i32().value_or(0);
    return finish(in, std::move(r));
}

std::optional<DeviceReport> temperature(wire::PayloadReader in) {
    TemperatureReport r;
    r.compensating = in.i32().value_or(0);
    r.compensationLevel = in.i32().value_or(0);
    r.pointCount = in.i32().value_or(0);
    for (auto& p : r.points) {
        p.temperature = in.i32().value_or(0);
        p.zeroAd = in.i32().value_or(0);
        p.span = in.f64().value_or(0);
    }
    return finish(in, r);
}

} // namespace

bool isReportCode(std::uint8_t cmd) {
    return cmd >= static_cast<std::uint8_t>(wire::Report::Weight) &&
           cmd <= static_cast<std::uint8_t>(wire::Report::Event);
}

std::optional<DeviceReport> decodeReport(const wire::Frame& frame) {
    wire::PayloadReader in(frame.payload);
    switch (static_cast<wire::Report>(frame.cmd)) {
    case wire::Report::Weight:
        return weight(in);
    case wire::Report::OpBoxInfo:
        return opBoxInfo(in);
    case wire::Report::Version:
        return version(in);
    case wire::Report::Temperature:
        return temperature(in);
    case wire::Report::CountryCode: {
        CountryCodeReport r{in.i32().value_or(0)};
        return finish(in, r);
    }
    case wire::Report::Event: {
        EventReport r{in.i32().value_or(0)};
        return finish(in, r);
    }
    }
    return std::nullopt;
}

} // namespace wegrix
