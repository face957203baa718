/*
 * Finds the chart parts inside a weight trend window for tests. trendChart returns the chart only
 * when the plot widget is a QChartView. Otherwise it records a non-fatal failure, quoting the
 * QLabel's text when the plot is one, and returns null. The other helpers look up named series and
 * axes through chartPart, so callers must check for null.
 */
#include "support/trend_chart.h"

#include "weighing/WeightTrendWindow.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

// Searches the chart's children by object name. A null chart skips the search and still records a
// failure naming the part.
template <class Part> Part* chartPart(kq3::WeightTrendWindow* trend, const char* name) {
    QChart* chart = trendChart(trend);
    auto* found = chart ? chart->findChild<Part*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

QChart* trendChart(kq3::WeightTrendWindow* trend) {
    QWidget* plot = trend->plotWidget();
    if (auto* view = qobject_cast<QChartView*>(plot))
        return view->chart();
    const auto* failure = qobject_cast<QLabel*>(plot);
    ADD_FAILURE() << "no chart in the trend window: "
                  << (failure ? failure->text().toStdString() : std::string("no plot at all"));
    return nullptr;
}

QLineSeries* netSeries(kq3::WeightTrendWindow* trend) {
    return chartPart<QLineSeries>(trend, "netSeries");
}

QScatterSeries* unstableSeries(kq3::WeightTrendWindow* trend) {
    return chartPart<QScatterSeries>(trend, "unstableSeries");
}

QValueAxis* timeAxis(kq3::WeightTrendWindow* trend) {
    return chartPart<QValueAxis>(trend, "timeAxis");
}

QValueAxis* netAxis(kq3::WeightTrendWindow* trend) {
    return chartPart<QValueAxis>(trend, "netAxis");
}
