// The chart inside a weight trend window, for tests that check what it draws:
// the window knows its plot only as a widget made by the plot module. A test
// that uses these links Qt Charts itself. Asking makes the window's controls.
#pragma once

class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace kq3 {
class WeightTrendWindow;
}

QChart* trendChart(kq3::WeightTrendWindow* trend);
QLineSeries* netSeries(kq3::WeightTrendWindow* trend);
QScatterSeries* unstableSeries(kq3::WeightTrendWindow* trend);
QValueAxis* timeAxis(kq3::WeightTrendWindow* trend);
QValueAxis* netAxis(kq3::WeightTrendWindow* trend);
