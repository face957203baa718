/*
 * Tests two readers of wire frames. decodeDeviceReport turns a report frame into a typed report
 * only when the payload has exactly the expected size. hexBytes and describeMessage render frames
 * and text lines as one line of trace text. Payloads are built with PayloadWriter, so field order
 * and width follow what the decoder reads. Multi-byte values are little-endian, as the CountryCode
 * bytes 3,0,0,0 giving 3 show.
 */
#include "reports.h"
#include "trace.h"

#include "protocol/commands.h"
#include "protocol/payload.h"

#include <gtest/gtest.h>

namespace wegrix {
namespace {

// Report frames here carry sequence 0 and put the report code in the command byte.
wire::Frame reportFrame(wire::Report code, std::vector<std::uint8_t> payload) {
    return {0, static_cast<std::uint8_t>(code), std::move(payload)};
}

TEST(Reports, DecodeTheWeightReportFieldByField) {
    wire::PayloadWriter w;
    // In wire order: net, tare and gross as doubles, then three bytes (kind, decimals, unitIndex),
    // four int32 values and a 16-bit status. Only the first int32 (rawAd) and the last (weightAd)
    // are checked.
    w.f64(1.5).f64(0.25).f64(1.75).u8(1).u8(3).u8(1).i32(-5).i32(6).i32(7).i32(8).u16(0x41);
    const auto report = decodeDeviceReport(reportFrame(wire::Report::Weight, w.take()));
    ASSERT_TRUE(report);
    const auto& r = std::get<WeightReport>(*report);
    EXPECT_EQ(r.net, 1.5);
    EXPECT_EQ(r.tare, 0.25);
    EXPECT_EQ(r.gross, 1.75);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.decimals, 3);
    EXPECT_EQ(r.unitIndex, 1);
    EXPECT_EQ(r.rawAd, -5);
    EXPECT_EQ(r.weightAd, 8);
    EXPECT_EQ(r.status, 0x41);
}

TEST(Reports, DecodeVersionAndAllFifteenTemperaturePoints) {
    wire::PayloadWriter v;
    // The version text is followed by three int32 values; date3 is the third, so it reads 8.
    v.text("1234").i32(2013).i32(5).i32(8);
    const auto version = decodeDeviceReport(reportFrame(wire::Report::Version, v.take()));
    ASSERT_TRUE(version);
    EXPECT_EQ(std::get<VersionReport>(*version).versionText, "1234");
    EXPECT_EQ(std::get<VersionReport>(*version).date3, 8);

    wire::PayloadWriter t;
    // The three header int32 values set pointCount to 2, yet all fifteen points are written and
    // decoded. Point 14 therefore holds 20+14, 1000*14 and 0.5*14.
    t.i32(1).i32(2).i32(2);
    for (int i = 0; i < 15; ++i)
        t.i32(20 + i).i32(1000 * i).f64(0.5 * i);
    const auto temperature = decodeDeviceReport(reportFrame(wire::Report::Temperature, t.take()));
    ASSERT_TRUE(temperature);
    const auto& r = std::get<TemperatureReport>(*temperature);
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_EQ(r.points[14].temperature, 34);
    EXPECT_EQ(r.points[14].zeroAd, 14000);
    EXPECT_EQ(r.points[14].span, 7.0);
}

TEST(Reports, RefuseAPayloadOfTheWrongSize) {
    // CountryCode takes exactly four bytes, so both three and five are refused.
    EXPECT_FALSE(decodeDeviceReport(reportFrame(wire::Report::CountryCode, {1, 0, 0})));
    EXPECT_FALSE(decodeDeviceReport(reportFrame(wire::Report::CountryCode, {1, 0, 0, 0, 0})));
    EXPECT_FALSE(
        decodeDeviceReport(reportFrame(wire::Report::OpBoxInfo, std::vector<std::uint8_t>(20))));
    // 0x81 has the answer bit set, which makes the frame an answer rather than a report.
    EXPECT_FALSE(decodeDeviceReport({0, 0x81, {0}})) << "an answer is no report";
    const auto event = decodeDeviceReport(reportFrame(wire::Report::Event, {2, 0, 0, 0}));
    ASSERT_TRUE(event);
    EXPECT_EQ(std::get<EventReport>(*event).code, 2);
}

TEST(TraceText, DescribesRequestsAnswersReportsNaksAndLines) {
    EXPECT_EQ(hexBytes(std::vector<std::uint8_t>{0xA5, 0x5A, 0x00, 0x0F}), "A5 5A 00 0F");
    EXPECT_EQ(describeMessage(wire::Frame{9, 0x05, {}}), "IdentifyHardware seq=9 (0 bytes)");
    // 0x85 is IdentifyHardware 0x05 with the answer bit. Its payload is status 0, then a length
    // byte of 3 and that many text bytes.
    EXPECT_EQ(describeMessage(wire::Frame{9, 0x85, {0, 3, 'O', 'P', '1'}}),
              "IdentifyHardwareAnswer seq=9 status=0 text=\"OP1\"");
    EXPECT_EQ(describeMessage(wire::Frame{4, 0x86, {6}}), "FrequencyAnswer seq=4 status=6");
    // The two bytes after the status read as a little-endian 16-bit value: 00 02 gives 512.
    EXPECT_EQ(describeMessage(wire::Frame{3, 0xB0, {0, 0x00, 0x02}}),
              "BootEnterAnswer seq=3 status=0 value=512");
    // Bytes beyond what FrequencyAnswer expects are counted but not decoded.
    EXPECT_EQ(describeMessage(wire::Frame{4, 0x86, {0, 1, 2}}),
              "FrequencyAnswer seq=4 status=0 +2 bytes");
    EXPECT_EQ(describeMessage(wire::Frame{7, 0xFF, {5}}), "NAK seq=7 status=5");
    EXPECT_EQ(describeMessage(wire::Frame{0, 0xE5, {3, 0, 0, 0}}),
              "CountryCodeReport seq=0 country=3");
    // A report of the wrong size is still traced, marked as malformed, with its byte count.
    EXPECT_EQ(describeMessage(wire::Frame{0, 0xE5, {3}}),
              "CountryCodeReport seq=0 (malformed, 1 bytes)");
    EXPECT_EQ(describeMessage(wire::TextLine{"ST,GS,--,+  1.0kg"}), "line \"ST,GS,--,+  1.0kg\"");
}

} // namespace
} // namespace wegrix
