// Whether the weight on screen is still the box's present weight. While the
// stream should run, a report is due every period; when three periods pass
// without one, the box is taken as gone (unplugged, switched off, hung) and
// the figures as old, until the next report comes. A closed link, or one the
// library saw drop, makes them old at once.
//
//   kq3::WeightFreshness freshness;
//   freshness.streamRuns(10, now);     // link opened: the box streams at 10/s
//   freshness.reportArrived(now);      // each weight report
//   if (freshness.isStale(now)) ...    // grey the figures
//   freshness.staleAt();               // when to look again
#pragma once

#include "rules/StreamRates.h"

#include <chrono>
#include <optional>

namespace kq3 {

class WeightFreshness {
public:
    using Clock = std::chrono::steady_clock;

    // How many missed report periods make the weight stale.
    static constexpr int kMissedPeriods = 3;
    // The rate a box streams at when its link is opened, unless an earlier
    // session set another (which the last gap between reports then tells).
    static constexpr int kRateOnOpen = kStreamRateOnOpen;

    // The stream runs from `now` at `reportsPerSecond`; 0 or less stops it,
    // and while it stands nothing is due and nothing turns stale.
    void streamRuns(int reportsPerSecond, Clock::time_point now);
    // The link is closed: no report can come, the figures are old.
    void linkClosed();
    // The library saw the link drop under it (the far end gone): the figures
    // are old until a report comes, though the stream is still due.
    void linkLost();
    void reportArrived(Clock::time_point now);

    bool isStale(Clock::time_point now) const;
    // When the weight turns stale if no report comes first; none while no
    // stream runs.
    std::optional<Clock::time_point> staleAt() const;

private:
    // The longer of the rate's period and the last gap seen between two
    // reports: a box that streams slower than the tool believes (its rate set
    // by an earlier session) is not taken for gone.
    Clock::duration period() const;

    std::optional<Clock::duration> ratePeriod_; // none: no stream due
    bool linkClosed_ = false;
    bool linkLost_ = false;
    Clock::time_point lastEvent_{};               // the last report or stream start
    std::optional<Clock::time_point> lastReport_; // since the stream started
    Clock::duration seenGap_{};
};

} // namespace kq3
