/*
 * Tests parseIntelHex on text built with record(), which writes each line with its byte count,
 * address, type, data and checksum. The cases cover a published record, gaps filled with 0xFF in
 * address order, linear and segment extended addresses, and skipped start-address records and
 * blank lines. RejectsBadHex runs every BadFile through the parser and expects a refusal whose
 * reason contains the given fragment.
 */
#include "intel_hex.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace wegrix {
namespace {

// One record line, checksum included, written out the long way.
std::string record(int type, unsigned address, std::vector<int> data) {
    std::string line = ":";
    char buf[16];
    // The checksum is the low byte of minus the sum of the count, both address bytes, the type and
    // the data: record(0, 0x0004, {0x33}) sums to 0x38, which gives C8.
    int sum = static_cast<int>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    // The header takes eight characters, which fits in buf.
    std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<int>(data.size()), address, type);
    line += buf;
    for (int b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X", (-sum) & 0xFF);
    return line + buf + "\n";
}

// The end-of-file record: type 01, no data, checksum -(1) & 0xFF = FF.
const std::string kEnd = ":00000001FF\n";

TEST(IntelHex, ReadsAPublishedRecord) {
    const auto image = parseIntelHex(":10010000214601360121470136007EFE09D2190140\n" + kEnd);
    ASSERT_TRUE(image) << image.reason();
    EXPECT_EQ(image->baseAddress, 0x0100u);
    EXPECT_EQ(image->bytes,
              (std::vector<std::uint8_t>{0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01, 0x36, 0x00,
                                         0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01}));
}

TEST(IntelHex, FillsGapsWithErasedBytesAndKeepsAddressOrder) {
    const auto image =
        parseIntelHex(record(0, 0x0004, {0x33}) + record(0, 0x0000, {0x11, 0x22}) + kEnd);
    ASSERT_TRUE(image) << image.reason();
    EXPECT_EQ(image->baseAddress, 0u);
    EXPECT_EQ(image->bytes, (std::vector<std::uint8_t>{0x11, 0x22, 0xFF, 0xFF, 0x33}));
}

TEST(IntelHex, AppliesExtendedAddresses) {
    // Type 4 sets the upper 16 bits of the address: 0x0800 << 16 plus 0x0010 gives 0x08000010.
    const auto linear =
        parseIntelHex(record(4, 0, {0x08, 0x00}) + record(0, 0x0010, {0xAA}) + kEnd);
    ASSERT_TRUE(linear) << linear.reason();
    EXPECT_EQ(linear->baseAddress, 0x08000010u);

    const auto segment =
        parseIntelHex(record(2, 0, {0x10, 0x00}) + record(0, 0x0002, {0xBB}) + kEnd);
    ASSERT_TRUE(segment) << segment.reason();
    EXPECT_EQ(segment->baseAddress, 0x00010002u);
}

TEST(IntelHex, SkipsStartAddressesBlankLinesAndCarriageReturns) {
    // Types 3 and 5 carry start addresses, which add no bytes to the image.
    const std::string text = record(0, 0, {1, 2}) + "\r\n" + record(3, 0, {0, 0, 0x12, 0x34}) +
                             record(5, 0, {0, 0, 0, 0x80}) + "   \n" + ":00000001FF\r\n\r\n";
    const auto image = parseIntelHex(text);
    ASSERT_TRUE(image) << image.reason();
    EXPECT_EQ(image->bytes, (std::vector<std::uint8_t>{1, 2}));
}

struct BadFile {
    const char* what;
    std::string text;
    const char* reason; // part of the reason given
};

class RejectsBadHex : public ::testing::TestWithParam<BadFile> {};

TEST_P(RejectsBadHex, WithAReason) {
    const auto image = parseIntelHex(GetParam().text);
    ASSERT_FALSE(image) << GetParam().what;
    EXPECT_NE(image.reason().find(GetParam().reason), std::string::npos) << image.reason();
}

std::string withChecksum(std::string line, const char* checksum) {
    // size - 3 points at the first checksum digit, just before the newline: ":0100010002FC\n" has
    // FC at index 11.
    line.replace(line.size() - 3, 2, checksum);
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RejectsBadHex,
    ::testing::Values(
        BadFile{"checksum", record(0, 0, {1}) + withChecksum(record(0, 1, {2}), "00") + kEnd,
                "line 2: checksum error"},
        BadFile{"no colon", "10010000214601360121470136007EFE09D2190140\n" + kEnd,
                "line 1: not a HEX record"},
        BadFile{"odd digits", ":0100000001F\n" + kEnd, "odd number"},
        BadFile{"not hex", ":01000000G1FE\n" + kEnd, "'G1' is not a hex byte"},
        BadFile{"short count", ":0200000001FD\n" + kEnd, "byte count says 2"},
        BadFile{"unknown type", record(6, 0, {}) + kEnd, "record type 06"},
        BadFile{"no end", record(0, 0, {1}), "no end-of-file record"},
        BadFile{"after end", record(0, 0, {1}) + kEnd + record(0, 1, {2}),
                "line 3: record after the end-of-file"},
        BadFile{"overlap", record(0, 0, {1, 2}) + record(0, 1, {3}) + kEnd, "given twice"},
        BadFile{"no data", kEnd, "no data records"},
        BadFile{"address length", record(4, 0, {8}) + kEnd, "must carry 2 bytes"},
        BadFile{"end with data", record(0, 0, {1}) + record(1, 0, {1}), "carries data"},
        BadFile{"too wide",
                record(0, 0, {1}) + record(4, 0, {0x10, 0x00}) + record(0, 0, {2}) + kEnd,
                "more than a box holds"},
        BadFile{"binary",
                std::string("\x7f"
                            "ELF\x01\x02",
                            6),
                "not a HEX record"}));

} // namespace
} // namespace wegrix
