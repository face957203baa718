#include "opbox/frontend/output_queue.h"

#include <gtest/gtest.h>

using namespace opbox;

TEST(OutputQueue, PacesAtTenBitsPerByte) {
    OutputQueue q(9600); // 960 bytes a second
    q.push(std::vector<std::uint8_t>(96, 0x55), 0);
    q.push(std::vector<std::uint8_t>(48, 0x55), 0);
    // Each message is handed over whole once its last byte has left the line.
    EXPECT_TRUE(q.ready(99'999).empty());
    EXPECT_EQ(q.nextReadyUs(0), 100'000);
    EXPECT_EQ(q.ready(100'000).size(), 96u);
    q.consume(96);
    EXPECT_EQ(q.nextReadyUs(100'000), 150'000);
    EXPECT_TRUE(q.ready(149'999).empty());
    EXPECT_EQ(q.ready(150'000).size(), 48u);
}

TEST(OutputQueue, ASimulatorHeldBackKeepsTheLinesTimetable) {
    OutputQueue q(9600);
    q.push(std::vector<std::uint8_t>(96, 1), 0);
    q.push(std::vector<std::uint8_t>(48, 2), 0);
    q.push(std::vector<std::uint8_t>(96, 3), 120'000);
    // Not run for 180 ms: both messages the line has carried by then come at
    // once, each whole; the third still leaves at its own time.
    EXPECT_EQ(q.ready(180'000).size(), 96u);
    q.consume(50); // the transport took part of it
    EXPECT_EQ(q.ready(180'000).size(), 46u);
    q.consume(46);
    EXPECT_EQ(q.ready(180'000).size(), 48u);
    q.consume(48);
    EXPECT_TRUE(q.ready(180'000).empty());
    // The line is free at 150 ms; the third takes 100 ms from then.
    EXPECT_EQ(q.nextReadyUs(180'000), 250'000);
}

TEST(OutputQueue, UnpacedLineTakesEverythingAtOnce) {
    OutputQueue q(0);
    q.push(std::vector<std::uint8_t>(500, 1), 0);
    EXPECT_EQ(q.ready(0).size(), 500u);
}

TEST(OutputQueue, HeldChunkHoldsTheOnesBehindIt) {
    OutputQueue q(0);
    q.push({1, 2}, 5000);
    q.push({3}, 0);
    EXPECT_TRUE(q.ready(4999).empty());
    EXPECT_EQ(q.nextReadyUs(0), 5000);
    auto b = q.ready(5000);
    ASSERT_EQ(b.size(), 2u);
    q.consume(2);
    EXPECT_EQ(q.ready(5000).size(), 1u);
}
