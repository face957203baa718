// The history reduced to what the chart can show: a few columns of time per
// pixel width of the plot, each keeping its lowest and highest sample. A 100 Hz
// stream of ten minutes (60 000 samples) in 500 columns draws at most 1000
// points, and no peak is lost between them.
#pragma once

#include "weighing/WeightHistory.h"

#include <QList>
#include <QPointF>

namespace kq3 {

struct TrendPoints {
    // The net weight line: per column its lowest and highest sample, in time order.
    QList<QPointF> net;
    // The same for the unstable samples alone, drawn as marks over the line.
    QList<QPointF> unstable;
    // The lowest and highest net value drawn; meaningful when `net` is not empty.
    double lowest = 0.0;
    double highest = 0.0;
};

// The samples stamped from `to - span` to `to` seconds, in `columns` columns
// of equal time (at least one). x is the time relative to `to` (0 at the right
// edge, negative before it), y the net weight.
TrendPoints decimate(const WeightHistory& history, double to, double span, int columns);

} // namespace kq3
