/*
 * Checks how the input line model paces bytes: bytes handed over in bulk come out one at a time,
 * ten bit times apart, and queue behind any still on the line. take reports each hand-over's bytes
 * together with the times its first and last byte arrived. A line built with rate 0 releases bytes
 * at the moment of hand-over.
 */
#include "opbox/frontend/input_line.h"

#include <gtest/gtest.h>

using namespace opbox;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the runs that take returns into one byte list and drops their times.
Bytes bytesOf(const std::vector<ArrivedBytes>& runs) {
    Bytes all;
    for (const auto& run : runs)
        all.insert(all.end(), run.bytes.begin(), run.bytes.end());
    return all;
}

TEST(InputLine, BytesArriveTenBitTimesApartHoweverFastTheyWereHandedOver) {
    // At 10000 bits a second, ten bits take 1000 µs.
    InputLine line(10000); // 1 ms a byte
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    line.push(bytes, 0);
    EXPECT_EQ(line.nextArrivalUs(), 1000);
    EXPECT_TRUE(line.take(999).empty());
    EXPECT_EQ(bytesOf(line.take(1000)), (Bytes{1}));
    // Bytes 2 and 3 arrive at 2000 and 3000 µs; byte 4 is not due until 4000.
    EXPECT_EQ(bytesOf(line.take(3500)), (Bytes{2, 3}));
    // Handed over while the line is still busy: they queue behind.
    line.push(std::vector<std::uint8_t>{6}, 3600);
    EXPECT_EQ(line.pendingBytes(), 3u);
    EXPECT_EQ(bytesOf(line.take(6000)), (Bytes{4, 5, 6}));
    EXPECT_EQ(line.nextArrivalUs(), std::nullopt);
    // An idle line takes the next byte from the moment it is handed over.
    line.push(std::vector<std::uint8_t>{7}, 20000);
    // The line is idle, so the byte arrives at 20000 + 1000.
    EXPECT_EQ(line.nextArrivalUs(), 21000);
}

TEST(InputLine, TellsWhenEachHandOversBytesArrivedHoweverLateTheyAreTaken) {
    InputLine line(10000);
    line.push(std::vector<std::uint8_t>{1, 2, 3}, 0);
    line.push(std::vector<std::uint8_t>{4, 5}, 50'000);
    // Taken 200 ms late: the times are the line's, not the taker's.
    const auto runs = line.take(250'000);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].bytes, (Bytes{1, 2, 3}));
    // Bytes 1 to 3 arrive at 1000, 2000 and 3000 µs.
    EXPECT_EQ(runs[0].firstUs, 1000);
    EXPECT_EQ(runs[0].lastUs, 3000);
    EXPECT_EQ(runs[1].bytes, (Bytes{4, 5}));
    // The second hand-over meets an idle line at 50 ms, so its bytes arrive at 51 and 52 ms.
    EXPECT_EQ(runs[1].firstUs, 51'000);
    EXPECT_EQ(runs[1].lastUs, 52'000);
}

TEST(InputLine, ALineOf115200BaudCarries11520BytesASecond) {
    InputLine line(115200);
    line.push(std::vector<std::uint8_t>(20000, 0x55), 0);
    // At 115200 baud a byte takes about 86.8 µs, so the 11520th arrives at 1 s. The 10 µs margin
    // allows for rounding, and the next byte is still about 77 µs away.
    EXPECT_EQ(bytesOf(line.take(1'000'010)).size(), 11520u);
    EXPECT_EQ(line.pendingBytes(), 20000u - 11520u);
}

TEST(InputLine, Unpaced) {
    InputLine line(0);
    line.push(std::vector<std::uint8_t>{1, 2, 3}, 50);
    // With rate 0 the bytes arrive at the hand-over time itself.
    EXPECT_EQ(line.nextArrivalUs(), 50);
    EXPECT_EQ(bytesOf(line.take(50)).size(), 3u);
    line.push(std::vector<std::uint8_t>{4}, 60);
    // clear drops the queued byte, so nothing is left to take.
    line.clear();
    EXPECT_EQ(line.pendingBytes(), 0u);
    EXPECT_TRUE(line.take(1000).empty());
}

} // namespace
