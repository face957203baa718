#include "opbox/frontend/output_queue.h"

#include <gtest/gtest.h>

using namespace opbox;

namespace {

// Drains the queue in 1 ms steps; returns when the last byte was handed over.
std::int64_t drainUs(OutputQueue& q) {
    std::int64_t t = 0;
    for (; q.pendingBytes() > 0 && t < 10'000'000; t += 1000) {
        for (auto b = q.ready(t); !b.empty(); b = q.ready(t))
            q.consume(b.size(), t);
    }
    return t;
}

} // namespace

TEST(OutputQueue, PacesAtTenBitsPerByte) {
    OutputQueue q(9600); // 960 bytes a second
    q.push(std::vector<std::uint8_t>(96, 0x55), 0);
    EXPECT_LE(q.ready(0).size(), 2u);
    const auto t = drainUs(q);
    EXPECT_GE(t, 95'000); // the last byte leaves the line 100 ms after the first
    EXPECT_LE(t, 101'000);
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
    q.consume(2, 5000);
    EXPECT_EQ(q.ready(5000).size(), 1u);
}
