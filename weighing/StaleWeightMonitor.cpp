#include "weighing/StaleWeightMonitor.h"

#include "wegrix/include/wegrix.h"

#include <chrono>

namespace kq3 {

namespace {

using Clock = WeightFreshness::Clock;
using namespace std::chrono_literals;

// How often the monitor asks the library whether the link is still there: a
// box streaming once a second would otherwise be taken for gone only after
// three seconds.
constexpr auto kLinkWatchPeriod = 250ms;

} // namespace

StaleWeightMonitor::StaleWeightMonitor(std::initializer_list<QWidget*> figures, QObject* parent)
    : QObject(parent), figures_(figures.begin(), figures.end()) {
    freshnessCheck_.setSingleShot(true);
    connect(&freshnessCheck_, &QTimer::timeout, this, &StaleWeightMonitor::check);
    connect(&linkWatch_, &QTimer::timeout, this, &StaleWeightMonitor::watchLink);
}

void StaleWeightMonitor::streamRuns(int reportsPerSecond) {
    freshness_.streamRuns(reportsPerSecond, Clock::now());
    check();
    linkWatch_.start(kLinkWatchPeriod);
}

void StaleWeightMonitor::linkClosed() {
    freshness_.linkClosed();
    check();
    linkWatch_.stop();
}

void StaleWeightMonitor::reportArrived() {
    freshness_.reportArrived(Clock::now());
    check();
}

void StaleWeightMonitor::watchLink() {
    if (__WegrixLinkState() != WG_LINK_LOST)
        return;
    freshness_.linkLost();
    check();
}

void StaleWeightMonitor::check() {
    const Clock::time_point now = Clock::now();
    // A disabled label is drawn in the style's greyed text colour.
    const bool fresh = !freshness_.isStale(now);
    for (const QPointer<QWidget>& figure : figures_) {
        if (figure)
            figure->setEnabled(fresh);
    }
    const auto due = freshness_.staleAt();
    if (!fresh || !due) {
        freshnessCheck_.stop();
        return;
    }
    freshnessCheck_.start(std::chrono::ceil<std::chrono::milliseconds>(*due - now));
}

} // namespace kq3
