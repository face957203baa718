/*
 * Encodes and decodes the box's report frames from a single field list per report type. fields()
 * walks a report's members in wire order and calls the same method names on either a
 * PayloadWriter, which appends them, or a FieldReader, which fills them in, so the encoder and
 * decoder cannot disagree on order. encodeReport takes CMD from the variant's index, and
 * decodeReport picks the report type from CMD and accepts a payload only when it is consumed
 * exactly.
 */
#include "protocol/reports.h"

#include "protocol/payload.h"

#include <type_traits>

namespace wire {

namespace {

// One function per report writes or reads its fields, so that the two
// directions cannot drift apart: `io` is a PayloadWriter or a FieldReader.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> payload) : in_(payload) {}
    FieldReader& u8(std::uint8_t& v) { return take(in_.u8(), v); }
    FieldReader& u16(std::uint16_t& v) { return take(in_.u16(), v); }
    FieldReader& i32(std::int32_t& v) { return take(in_.i32(), v); }
    FieldReader& f64(double& v) { return take(in_.f64(), v); }
    FieldReader& text(std::string& v) { return take(in_.text(), v); }
    // Requires both that no read ran short and that no bytes are left over, so a payload one byte
    // too long is rejected as well.
    bool complete() const { return in_.ok() && in_.atEnd(); }

private:
    // A failed read leaves the field at its default; the failure shows only through complete(),
    // because PayloadReader keeps it.
    template <class T> FieldReader& take(std::optional<T> got, T& v) {
        if (got)
            v = std::move(*got);
        return *this;
    }
    PayloadReader in_;
};

// The report parameter is const when writing and non-const when reading; T strips both qualifiers
// so one branch list serves the two directions.
template <class IO> void fields(IO& io, auto& r) {
    using T = std::remove_const_t<std::remove_reference_t<decltype(r)>>;
    if constexpr (std::is_same_v<T, WeightReport>) {
        // A weight report is 3 x 8 + 3 x 1 + 4 x 4 + 2 = 45 bytes.
        io.f64(r.net).f64(r.tare).f64(r.gross).u8(r.kind).u8(r.decimals).u8(r.unitIndex);
        io.i32(r.rawAd).i32(r.filteredAd).i32(r.zeroAd).i32(r.weightAd).u16(r.status);
    } else if constexpr (std::is_same_v<T, OpBoxInfoReport>) {
        io.i32(r.softUnlocked).i32(r.hardUnlocked).i32(r.mainUnit).i32(r.scaleType);
        io.i32(r.precision).i32(r.gravityMicro);
    } else if constexpr (std::is_same_v<T, VersionReport>) {
        io.text(r.versionText).i32(r.date1).i32(r.date2).i32(r.date3);
    } else if constexpr (std::is_same_v<T, TemperatureReport>) {
        io.i32(r.compensating).i32(r.compensationLevel).i32(r.pointCount);
        // All kTemperaturePoints points go on the wire whatever pointCount holds, so a temperature
        // report is always 3 x 4 + 15 x (4 + 4 + 8) = 252 bytes.
        for (auto& p : r.points)
            io.i32(p.temperature).i32(p.zeroAd).f64(p.span);
    } else if constexpr (std::is_same_v<T, CountryCodeReport>) {
        io.i32(r.countryCode);
    } else {
        // Any other alternative must be EventReport, so a report type added to BoxReport without a
        // branch here fails to compile.
        static_assert(std::is_same_v<T, EventReport>);
        io.i32(r.code);
    }
}

template <class T> std::optional<BoxReport> decodeAs(std::span<const std::uint8_t> payload) {
    T report;
    FieldReader in(payload);
    fields(in, report);
    if (!in.complete())
        return std::nullopt;
    return BoxReport{std::move(report)};
}

} // namespace

bool isReportCode(std::uint8_t cmd) {
    // Treats the codes from Weight to Event as one unbroken range, the same way reportCode does.
    return cmd >= static_cast<std::uint8_t>(Report::Weight) &&
           cmd <= static_cast<std::uint8_t>(Report::Event);
}

Report reportCode(const BoxReport& report) {
    // The alternatives are in the order of the report codes.
    return static_cast<Report>(static_cast<std::uint8_t>(Report::Weight) + report.index());
}

Frame encodeReport(std::uint8_t seq, const BoxReport& report) {
    PayloadWriter out;
    std::visit([&](const auto& r) { fields(out, r); }, report);
    return {seq, static_cast<std::uint8_t>(reportCode(report)), out.take()};
}

std::optional<BoxReport> decodeReport(const Frame& frame) {
    switch (static_cast<Report>(frame.cmd)) {
    case Report::Weight:
        return decodeAs<WeightReport>(frame.payload);
    case Report::OpBoxInfo:
        return decodeAs<OpBoxInfoReport>(frame.payload);
    case Report::Version:
        return decodeAs<VersionReport>(frame.payload);
    case Report::Temperature:
        return decodeAs<TemperatureReport>(frame.payload);
    case Report::CountryCode:
        return decodeAs<CountryCodeReport>(frame.payload);
    case Report::Event:
        return decodeAs<EventReport>(frame.payload);
    }
    // Reached when CMD matches none of the report codes.
    return std::nullopt;
}

} // namespace wire
