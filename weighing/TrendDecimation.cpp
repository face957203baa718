/*
 * Shrinks the weight history to points the chart can draw. The window is cut into columns of equal
 * time, and each column keeps only its lowest and highest net sample, in time order.
 * ColumnExtremes collects one column at a time. decimate walks the history from the first sample
 * at or after the window's start, flushes whenever the column changes and once more at the end.
 * Unstable samples are grouped a second time by the same columns.
 */
#include "weighing/TrendDecimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kq3 {
namespace {

// The lowest and highest sample of one column, with their places in time.
class ColumnExtremes {
public:
    // The comparisons are strict, so among equal values the earliest sample is kept.
    void add(std::size_t index, const TrendSample& sample) {
        if (!any_) {
            lowest_ = highest_ = {index, sample};
            any_ = true;
            return;
        }
        if (sample.net < lowest_.sample.net)
            lowest_ = {index, sample};
        if (sample.net > highest_.sample.net)
            highest_ = {index, sample};
    }

    // Appends the extremes in time order and forgets them.
    void flush(double to, QList<QPointF>& points) {
        if (!any_)
            return;
        // Ordering by history index draws a column whose peak came first as high then low.
        const Extreme& first = lowest_.index <= highest_.index ? lowest_ : highest_;
        const Extreme& second = lowest_.index <= highest_.index ? highest_ : lowest_;
        points.append(QPointF(first.sample.seconds - to, first.sample.net));
        // A column whose lowest and highest are the same sample, such as a single sample, adds one
        // point.
        if (lowest_.index != highest_.index)
            points.append(QPointF(second.sample.seconds - to, second.sample.net));
        any_ = false;
    }

private:
    struct Extreme {
        std::size_t index = 0;
        TrendSample sample;
    };
    Extreme lowest_;
    Extreme highest_;
    bool any_ = false;
};

} // namespace

TrendPoints decimate(const WeightHistory& history, double to, double span, int columns) {
    TrendPoints points;
    columns = std::max(columns, 1);
    const double from = to - span;
    const std::size_t first = history.firstAtOrAfter(from);
    // The negated test also rejects a span that is NaN.
    if (first == history.size() || !(span > 0))
        return points;

    // Starting from infinities lets the first sample set both bounds. They stay infinite when no
    // sample falls at or before `to`.
    points.lowest = std::numeric_limits<double>::infinity();
    points.highest = -std::numeric_limits<double>::infinity();
    ColumnExtremes all;
    ColumnExtremes unstable;
    long current = -1;
    for (std::size_t i = first; i < history.size(); ++i) {
        const TrendSample sample = history[i];
        if (sample.seconds > to)
            break;
        // For example, with from=0, span 10 and 5 columns, a sample at 7.3 goes to column
        // floor(3.65)=3. A sample at exactly `to` would compute 5 and is clamped to 4.
        const auto column = std::min<long>(
            static_cast<long>(std::floor((sample.seconds - from) / span * columns)), columns - 1);
        // Both collectors flush together, so the unstable marks follow the same column borders as
        // the line.
        if (column != current) {
            all.flush(to, points.net);
            unstable.flush(to, points.unstable);
            current = column;
        }
        all.add(i, sample);
        if (!sample.stable)
            unstable.add(i, sample);
        points.lowest = std::min(points.lowest, sample.net);
        points.highest = std::max(points.highest, sample.net);
    }
    // The last column is never followed by a change of column, so it is flushed here.
    all.flush(to, points.net);
    unstable.flush(to, points.unstable);
    return points;
}

} // namespace kq3
