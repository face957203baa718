/*
 * Decides whether weight reports are overdue. streamRuns sets the expected period from the rate,
 * and reportArrived stamps each arrival and the gap since the one before. The reports count as
 * stale once kMissedPeriods periods have passed since the last event, each period being the longer
 * of the rate period and the last seen gap. A closed or lost link makes them stale at once, until
 * the next report or streamRuns.
 */
#include "weighing/WeightFreshness.h"

#include <algorithm>

namespace kq3 {

void WeightFreshness::streamRuns(int reportsPerSecond, Clock::time_point now) {
    linkClosed_ = false;
    linkLost_ = false;
    lastReport_.reset();
    seenGap_ = {};
    // A rate of zero or less leaves no period, so staleAt is nullopt and time alone never makes
    // the reports stale.
    if (reportsPerSecond <= 0) {
        ratePeriod_.reset();
        return;
    }
    // For example, 10 reports per second gives a 100 ms period.
    ratePeriod_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / reportsPerSecond;
    lastEvent_ = now;
}

void WeightFreshness::linkClosed() {
    linkClosed_ = true;
    ratePeriod_.reset();
    lastReport_.reset();
    seenGap_ = {};
}

void WeightFreshness::linkLost() {
    linkLost_ = true;
}

void WeightFreshness::reportArrived(Clock::time_point now) {
    // The gap is known only from the second report onward.
    if (lastReport_)
        seenGap_ = now - *lastReport_;
    lastReport_ = now;
    lastEvent_ = now;
    linkClosed_ = false;
    linkLost_ = false;
}

bool WeightFreshness::isStale(Clock::time_point now) const {
    if (linkClosed_ || linkLost_)
        return true;
    const auto due = staleAt();
    return due && now >= *due;
}

std::optional<WeightFreshness::Clock::time_point> WeightFreshness::staleAt() const {
    if (!ratePeriod_)
        return std::nullopt;
    return lastEvent_ + kMissedPeriods * period();
}

WeightFreshness::Clock::duration WeightFreshness::period() const {
    // Using the seen gap keeps a box that is slower than its set rate, for example 250 ms gaps at
    // rate 10, from being greyed between reports. This must be called only while ratePeriod_ is
    // set.
    return std::max(*ratePeriod_, seenGap_);
}

} // namespace kq3
