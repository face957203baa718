// Report payloads below were written by hand from docs/wire-protocol.md,
// never produced by the codec.
#include "protocol/reports.h"

#include <gtest/gtest.h>

using namespace wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Every field gets a distinct value, so a field written at the wrong offset or with the wrong
// width shows up in the golden bytes.
WeightReport sampleWeight() {
    WeightReport w;
    w.net = 1.5;
    w.tare = 0.25;
    w.gross = 1.75;
    w.kind = kKindNetTareGross;
    w.decimals = 3;
    w.unitIndex = 1;
    w.rawAd = -5;
    w.filteredAd = 6;
    w.zeroAd = 7;
    w.weightAd = 8;
    w.status = 0x41;
    return w;
}

} // namespace

// Each case pairs a report with the whole frame it encodes to: sequence number, report code and
// payload. Version's text is length-prefixed and its year 2013 is DD 07 little-endian. The
// weight's doubles 1.5, 0.25 and 1.75 appear as little-endian IEEE 754 values.
TEST(ReportCodec, GoldenReportsEncodeAndDecode) {
    struct Case {
        const char* name;
        BoxReport report;
        Frame frame;
    } cases[] = {
        {"country code 3", CountryCodeReport{3}, {0, 0xE5, {0x03, 0x00, 0x00, 0x00}}},
        {"event connected", EventReport{2}, {1, 0xE6, {0x02, 0x00, 0x00, 0x00}}},
        {"version",
         VersionReport{"1234", 2013, 5, 8},
         {4, 0xE3, {0x04, '1', '2', '3', '4', 0xDD, 0x07, 0, 0, 0x05, 0, 0, 0, 0x08, 0, 0, 0}}},
        {"info",
         OpBoxInfoReport{1, 0, 2, 20, 9, 9793600},
         {4, 0xE2, {1,  0, 0, 0, 0, 0, 0, 0, 2,    0,    0,    0,
                    20, 0, 0, 0, 9, 0, 0, 0, 0x40, 0x70, 0x95, 0x00}}},
        {"weight",
         sampleWeight(),
         {0, 0xE1, {0, 0, 0, 0,    0, 0, 0xF8, 0x3F, 0,    0,    0,    0,    0,    0,    0xD0, 0x3F,
                    0, 0, 0, 0,    0, 0, 0xFC, 0x3F, 0x01, 0x03, 0x01, 0xFB, 0xFF, 0xFF, 0xFF, 0x06,
                    0, 0, 0, 0x07, 0, 0, 0,    0x08, 0,    0,    0,    0x41, 0x00}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // encodeReport takes the sequence number apart from the report, so comparing whole frames
        // checks seq, code and payload together.
        EXPECT_EQ(encodeReport(c.frame.seq, c.report), c.frame);
        const auto decoded = decodeReport(c.frame);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.report);
    }
}

TEST(ReportCodec, TemperatureRoundTripsWithAllFifteenPoints) {
    TemperatureReport t{1, 2, 2, {}};
    // Point i holds 20 + i, 1000 i and -0.5 i, so every point differs. The last point, i = 14, has
    // the span -7.0.
    for (int i = 0; i < 15; ++i)
        t.points[std::size_t(i)] = {20 + i, 1000 * i, -0.5 * i};
    const Frame f = encodeReport(9, t);
    EXPECT_EQ(f.cmd, 0xE4);
    // 12 bytes of leading fields plus 15 points of 16 bytes each, which is 252 bytes in all.
    ASSERT_EQ(f.payload.size(), 12u + 15u * 16u);
    // The last point's span, -7.0, ends the payload.
    EXPECT_EQ(Bytes(f.payload.end() - 8, f.payload.end()), (Bytes{0, 0, 0, 0, 0, 0, 0x1C, 0xC0}));
    const auto decoded = decodeReport(f);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<TemperatureReport>(*decoded), t);
}

TEST(ReportCodec, RefusesAPayloadOfTheWrongSizeAndNonReports) {
    // Wrong sizes. The country-code payload must be exactly four bytes, so three and five both
    // fail. Info gets 20 bytes instead of 24. Version's text length says 5, but only two
    // characters follow before the fixed fields.
    EXPECT_FALSE(decodeReport({0, 0xE5, {1, 0, 0}}));
    EXPECT_FALSE(decodeReport({0, 0xE5, {1, 0, 0, 0, 0}}));
    EXPECT_FALSE(decodeReport({0, 0xE2, Bytes(20)}));
    EXPECT_FALSE(decodeReport({0, 0xE3, {0x05, '1', '2', 0, 0, 0, 0}}));
    EXPECT_FALSE(decodeReport({0, 0x81, {0}})) << "an answer is no report";
    // 0xE7 is one past the last report code, as the isReportCode checks below confirm.
    EXPECT_FALSE(decodeReport({0, 0xE7, {0, 0, 0, 0}}));
    EXPECT_TRUE(isReportCode(0xE1));
    EXPECT_TRUE(isReportCode(0xE6));
    EXPECT_FALSE(isReportCode(0xE7));
    EXPECT_FALSE(isReportCode(0x81));
}
