#include "weighing/TrendDecimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kq3 {
namespace {

// The lowest and highest sample of one column, by their index in the history.
class ColumnExtremes {
public:
    void add(const WeightHistory& history, std::size_t index) {
        if (!any_) {
            lowest_ = highest_ = index;
            any_ = true;
            return;
        }
        if (history[index].net < history[lowest_].net)
            lowest_ = index;
        if (history[index].net > history[highest_].net)
            highest_ = index;
    }

    // Appends the extremes in time order and forgets them.
    void flush(const WeightHistory& history, double to, QList<QPointF>& points) {
        if (!any_)
            return;
        const auto point = [&](std::size_t index) {
            return QPointF(history[index].seconds - to, history[index].net);
        };
        points.append(point(std::min(lowest_, highest_)));
        if (lowest_ != highest_)
            points.append(point(std::max(lowest_, highest_)));
        any_ = false;
    }

private:
    std::size_t lowest_ = 0;
    std::size_t highest_ = 0;
    bool any_ = false;
};

} // namespace

TrendPoints decimate(const WeightHistory& history, double to, double span, int columns) {
    TrendPoints points;
    columns = std::max(columns, 1);
    const double from = to - span;
    const std::size_t first = history.firstAtOrAfter(from);
    if (first == history.size() || !(span > 0))
        return points;

    points.lowest = std::numeric_limits<double>::infinity();
    points.highest = -std::numeric_limits<double>::infinity();
    ColumnExtremes all;
    ColumnExtremes unstable;
    long current = -1;
    for (std::size_t i = first; i < history.size(); ++i) {
        const TrendSample& sample = history[i];
        if (sample.seconds > to)
            break;
        const auto column = std::min<long>(
            static_cast<long>(std::floor((sample.seconds - from) / span * columns)), columns - 1);
        if (column != current) {
            all.flush(history, to, points.net);
            unstable.flush(history, to, points.unstable);
            current = column;
        }
        all.add(history, i);
        if (!sample.stable)
            unstable.add(history, i);
        points.lowest = std::min(points.lowest, sample.net);
        points.highest = std::max(points.highest, sample.net);
    }
    all.flush(history, to, points.net);
    unstable.flush(history, to, points.unstable);
    return points;
}

} // namespace kq3
