// The weight trend drawn with Qt Charts: the net weight as a line, the
// unstable reports as orange marks over it, time and net weight on value axes.
// Built as a module the tool loads when a trend window is first shown.
#include "weighing/TrendPlot.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

using namespace Qt::StringLiterals;

namespace {

// One object is both the chart widget and the TrendPlot interface, so widget() returns itself and
// the window places it in its layout.
class ChartTrendPlot final : public QChartView, public kq3::TrendPlot {
public:
    explicit ChartTrendPlot(QWidget* parent);

    QWidget* widget() override { return this; }
    // Width of the chart's plot area in pixels, without axes and margins, truncated to int;
    // redrawAt halves it into columns.
    int plotWidth() const override { return static_cast<int>(chart_->plotArea().width()); }
    void setLegends(const QString& net, const QString& unstable) override;
    void setAxisTitles(const QString& time, const QString& net) override;
    void setTimeRange(double from, double to, int ticks) override;
    void setNetRange(double lowest, double highest, int ticks) override;
    void setNetDecimals(int decimals) override;
    void setPoints(const QList<QPointF>& net, const QList<QPointF>& unstable) override;

private:
    // These initializers run in declaration order after the base is built, so chart_ already holds
    // the QChart passed to QChartView when the series and axes are made as its children.
    QChart* chart_ = chart();
    QLineSeries* netSeries_ = new QLineSeries(chart_);
    QScatterSeries* unstableSeries_ = new QScatterSeries(chart_);
    QValueAxis* timeAxis_ = new QValueAxis(chart_);
    QValueAxis* netAxis_ = new QValueAxis(chart_);
};

ChartTrendPlot::ChartTrendPlot(QWidget* parent) : QChartView(new QChart, parent) {
    setObjectName(u"chartTrend"_s);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->legend()->setAlignment(Qt::AlignTop);

    netSeries_->setObjectName(u"netSeries"_s);
    QPen line(QColor(0, 90, 200));
    line.setWidthF(1.5);
    netSeries_->setPen(line);

    unstableSeries_->setObjectName(u"unstableSeries"_s);
    unstableSeries_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    unstableSeries_->setMarkerSize(6);
    unstableSeries_->setColor(QColor(230, 120, 0));
    unstableSeries_->setBorderColor(QColor(230, 120, 0));

    // The series are added to the chart before attachAxis, which Qt Charts requires of a series
    // before it can take an axis.
    chart_->addSeries(netSeries_);
    chart_->addSeries(unstableSeries_);
    timeAxis_->setObjectName(u"timeAxis"_s);
    // Time labels are whole seconds; the net axis format follows the report's decimals through
    // setNetDecimals.
    timeAxis_->setLabelFormat(u"%.0f"_s);
    netAxis_->setObjectName(u"netAxis"_s);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(netAxis_, Qt::AlignLeft);
    for (auto* series :
         {static_cast<QXYSeries*>(netSeries_), static_cast<QXYSeries*>(unstableSeries_)}) {
        series->attachAxis(timeAxis_);
        series->attachAxis(netAxis_);
    }

    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(480, 260);
}

void ChartTrendPlot::setLegends(const QString& net, const QString& unstable) {
    netSeries_->setName(net);
    unstableSeries_->setName(unstable);
}

void ChartTrendPlot::setAxisTitles(const QString& time, const QString& net) {
    timeAxis_->setTitleText(time);
    netAxis_->setTitleText(net);
}

void ChartTrendPlot::setTimeRange(double from, double to, int ticks) {
    timeAxis_->setRange(from, to);
    timeAxis_->setTickCount(ticks);
}

void ChartTrendPlot::setNetRange(double lowest, double highest, int ticks) {
    netAxis_->setRange(lowest, highest);
    netAxis_->setTickCount(ticks);
}

void ChartTrendPlot::setNetDecimals(int decimals) {
    // With 2 decimals the format becomes "%.2f".
    netAxis_->setLabelFormat(u"%.%1f"_s.arg(decimals));
}

void ChartTrendPlot::setPoints(const QList<QPointF>& net, const QList<QPointF>& unstable) {
    // replace swaps each series' whole point list in one step rather than appending point by
    // point.
    netSeries_->replace(net);
    unstableSeries_->replace(unstable);
}

} // namespace

// extern "C" keeps the name unmangled so it can be resolved by name from the built module; the
// returned plot is a widget parented to `parent`.
extern "C" Q_DECL_EXPORT kq3::TrendPlot* kq3_make_trend_plot(QWidget* parent) {
    return new ChartTrendPlot(parent);
}
