// The module that draws the weight trend: found beside the executable (or where
// an installation puts it), loaded the first time a plot is made, and kept
// loaded while the process lives (the plots it made run its code).
#pragma once

#include "weighing/TrendPlot.h"

#include <QString>

#include <variant>

class QWidget;

namespace kq3 {

// Why no plot could be made, in the loader's words, naming the file.
struct TrendPlotFailure {
    QString reason;
};

// The folder the module ships in: the executable's own, or for an installed
// tool without it there, the installation's private library folder.
QString trendPlotFolder();

// A plot from the module in `folder`, made as a child widget of `parent`
// (which owns it), or why there is none.
std::variant<TrendPlot*, TrendPlotFailure> makeTrendPlot(const QString& folder, QWidget* parent);

} // namespace kq3
