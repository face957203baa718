// What the weight trend window asks of its plot: the drawing alone. The plot
// is made by a module of its own (weighing/plot/), loaded the first time a
// trend window is shown, so that the chart library it draws with is not
// loaded, relocated and bound at every start of the tool.
//
// The module and the tool are built from this one header; it holds no type of
// the chart library and nothing out of line, so the module needs nothing of
// kq3core.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

class QWidget;

namespace kq3 {

class TrendPlot {
public:
    virtual ~TrendPlot() = default;

    // The widget that draws. It is the plot itself: its parent owns both.
    virtual QWidget* widget() = 0;
    // The width in pixels of the area inside the axes.
    virtual int plotWidth() const = 0;

    virtual void setLegends(const QString& net, const QString& unstable) = 0;
    virtual void setAxisTitles(const QString& time, const QString& net) = 0;
    // The time axis from `from` to `to` seconds, with `ticks` ticks.
    virtual void setTimeRange(double from, double to, int ticks) = 0;
    // The net axis from `lowest` to `highest`, with `ticks` ticks.
    virtual void setNetRange(double lowest, double highest, int ticks) = 0;
    // The digits after the point of the net axis' labels.
    virtual void setNetDecimals(int decimals) = 0;
    // The net weight line and the marks on the unstable reports, x in seconds
    // relative to the right edge.
    virtual void setPoints(const QList<QPointF>& net, const QList<QPointF>& unstable) = 0;
};

// The module's one entry: makes a plot as a child widget of `parent`.
using MakeTrendPlot = TrendPlot* (*)(QWidget* parent);
inline constexpr char kMakeTrendPlotSymbol[] = "kq3_make_trend_plot";

} // namespace kq3
