/*
 * Tests when streamed weight figures count as stale, using explicit time points so every deadline
 * is checked to the millisecond. The object is told when a stream starts at a rate, when each
 * report arrives, and when the link closes or is lost. isStale and staleAt then say whether three
 * report periods have passed since the later of the stream start and the last report, or whether
 * the link is down. A period stretches to the gap actually seen between reports.
 */
#include "weighing/WeightFreshness.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kq3::WeightFreshness;

namespace {

// A default time point serves as zero, since only the differences matter.
const WeightFreshness::Clock::time_point t0{};

TEST(WeightFreshness, WithoutAStreamNothingTurnsStale) {
    WeightFreshness freshness;
    freshness.reportArrived(t0);
    // With no stream running there is no deadline, so staleAt stays empty however late it is
    // asked.
    EXPECT_FALSE(freshness.isStale(t0 + 1h));
    EXPECT_FALSE(freshness.staleAt());

    freshness.streamRuns(10, t0);
    // A rate of 0 stops the stream and removes the deadline again.
    freshness.streamRuns(0, t0 + 100ms); // the stream stopped on purpose
    EXPECT_FALSE(freshness.isStale(t0 + 1h));
    EXPECT_FALSE(freshness.staleAt());
}

TEST(WeightFreshness, AClosedLinkMakesItStaleAtOnceUntilTheNextReportOrStream) {
    WeightFreshness freshness;
    freshness.streamRuns(10, t0);
    freshness.reportArrived(t0);
    freshness.linkClosed();
    // After a close, the next report makes the figures fresh for good. Only a new streamRuns
    // brings the deadline back: 2 s + 3 × 100 ms = 2.3 s.
    EXPECT_TRUE(freshness.isStale(t0));
    EXPECT_FALSE(freshness.staleAt());
    freshness.reportArrived(t0 + 1s);
    EXPECT_FALSE(freshness.isStale(t0 + 1h));

    freshness.linkClosed();
    freshness.streamRuns(10, t0 + 2s);
    EXPECT_FALSE(freshness.isStale(t0 + 2s));
    EXPECT_TRUE(freshness.isStale(t0 + 2300ms));
}

TEST(WeightFreshness, ALostLinkMakesItStaleAtOnceAndKeepsTheStreamDue) {
    WeightFreshness freshness;
    freshness.streamRuns(1, t0);
    freshness.reportArrived(t0);
    // A lost link, unlike a close, keeps the stream's rate.
    freshness.linkLost();
    EXPECT_TRUE(freshness.isStale(t0));
    // The link opened again: reports come at the old rate and are watched.
    freshness.reportArrived(t0 + 5s);
    EXPECT_FALSE(freshness.isStale(t0 + 5s));
    // The 5 s gap is longer than the 1 s period, so the deadline is three such gaps after the new
    // report.
    EXPECT_EQ(freshness.staleAt(), t0 + 5s + 3 * 5s);
}

TEST(WeightFreshness, ThreeMissedPeriodsMakeItStaleAndTheNextReportFresh) {
    WeightFreshness freshness;
    freshness.streamRuns(10, t0);
    // At 10 a second the period is 100 ms, so three periods from t0 end at 300 ms, and the bound
    // itself counts as stale.
    EXPECT_FALSE(freshness.isStale(t0 + 299ms));
    EXPECT_TRUE(freshness.isStale(t0 + 300ms));

    freshness.reportArrived(t0 + 100ms);
    // The deadline counts from the report: 100 + 3 × 100 = 400 ms.
    EXPECT_EQ(freshness.staleAt(), t0 + 400ms);
    EXPECT_FALSE(freshness.isStale(t0 + 399ms));
    EXPECT_TRUE(freshness.isStale(t0 + 2s));

    freshness.reportArrived(t0 + 2s);
    EXPECT_FALSE(freshness.isStale(t0 + 2s + 299ms));
}

TEST(WeightFreshness, ARateSetAnewCountsFromItsSetting) {
    WeightFreshness freshness;
    freshness.streamRuns(100, t0);
    freshness.reportArrived(t0 + 10ms);
    EXPECT_TRUE(freshness.isStale(t0 + 40ms));
    // A new rate restarts the count from its setting with its own period: 1 s + 3 × 1 s = 4 s.
    freshness.streamRuns(1, t0 + 1s);
    EXPECT_FALSE(freshness.isStale(t0 + 3s));
    EXPECT_TRUE(freshness.isStale(t0 + 4s));
}

TEST(WeightFreshness, ABoxStreamingSlowerThanBelievedIsNotTakenForGone) {
    WeightFreshness freshness;
    freshness.streamRuns(10, t0); // the box kept the rate 1 of an earlier session
    freshness.reportArrived(t0 + 1s);
    freshness.reportArrived(t0 + 2s);
    // Reports 1 s apart despite a believed 100 ms period move the deadline to 2 s + 3 × 1 s = 5 s.
    EXPECT_FALSE(freshness.isStale(t0 + 4900ms));
    EXPECT_TRUE(freshness.isStale(t0 + 5s));

    // A new stream start forgets the gaps of the old one.
    freshness.streamRuns(10, t0 + 10s);
    // The deadline is 10 s + 3 × 100 ms, the nominal period again.
    EXPECT_TRUE(freshness.isStale(t0 + 10300ms));
}

} // namespace
