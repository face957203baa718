// End to end: the weight trend of the real window, fed by the real library
// from a real simulator process while a load is put on and taken off.
#include "app/Unit1.h"
#include "support/trend_chart.h"
#include "tests/e2e/tool_with_simulator.h"
#include "weighing/WeightTrendWindow.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using kq3::testing::eventually;

// Runs on the base fixture's default wall clock, so the simulator streams reports by itself and a
// load command shows on the panel without the test moving time.
class WeightTrendEndToEnd : public kq3::testing::ToolWithSimulator {
protected:
    QString net() { return child<QLabel>("lbl3")->text(); }
    // True when any point of the trend's net series lies in the closed band [low, high]; the band,
    // such as 1.45 to 1.55 for a 1500 g load, keeps the check from depending on the exact decimals
    // drawn.
    bool drawn(double low, double high) {
        const QList<QPointF> points = netSeries(trend)->points();
        return std::any_of(points.begin(), points.end(),
                           [&](const QPointF& p) { return p.y() >= low && p.y() <= high; });
    }
    // Stays null until the trend action is triggered, so `drawn` may only be called after that.
    kq3::WeightTrendWindow* trend = nullptr;
};

TEST_F(WeightTrendEndToEnd, TheTrendPlotsAChangingLoadAndLogsEveryReport) {
    child<QPushButton>("btn1")->click();
    // The first report in the main unit has to arrive before the trend opens, so the trend starts
    // with a live link.
    ASSERT_TRUE(eventually([&] { return net().endsWith(u"公斤"_s); })) << net().toStdString();

    form->findChild<QAction*>(u"actWeightTrend"_s)->trigger();
    trend = form->findChild<kq3::WeightTrendWindow*>();
    ASSERT_TRUE(trend->isVisible());
    const QString path = dir.filePath(u"weights.csv"_s);
    // Logging starts before either load, so the file has to hold reports of both.
    ASSERT_TRUE(trend->startLogging(path));

    EXPECT_EQ(sim->command("load 1500"), "ok load 1500");
    EXPECT_TRUE(eventually([&] { return net().startsWith(u"1.50"_s) && drawn(1.45, 1.55); }))
        << net().toStdString();
    EXPECT_EQ(sim->command("load 2750"), "ok load 2750");
    EXPECT_TRUE(eventually([&] {
        // The earlier 1.5 kg point has to stay drawn after the load changes, so the plot keeps its
        // history and does not only show the latest value.
        return net().startsWith(u"2.75"_s) && drawn(2.7, 2.8) && drawn(1.45, 1.55);
    })) << net().toStdString();
    EXPECT_EQ(netAxis(trend)->titleText(), u"净重 (公斤)"_s);
    // The axis has to span both loads, 1.5 and 2.75.
    EXPECT_LE(netAxis(trend)->min(), 1.5);
    EXPECT_GE(netAxis(trend)->max(), 2.75);

    // Closing the window has to end logging and release the file before it is read back.
    trend->close();
    EXPECT_FALSE(trend->logging());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting on CRLF leaves an empty last element when the file ends with a line break, which
    // the last check relies on.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(u"time,net,tare,gross,unit,decimals,kind,status,stable,"
                                  "overflow,raw_ad,filtered_ad,zero_ad,weight_ad"_s));
    const auto logged = [&](const QString& netPrefix) {
        return std::any_of(lines.begin() + 1, lines.end(), [&](const QString& line) {
            const QStringList fields = line.split(u',');
            // A logged row counts only if it has the header's fourteen columns; column 1 is the
            // net weight and column 4 the unit.
            return fields.size() == 14 && fields[1].startsWith(netPrefix) && fields[4] == u"公斤"_s;
        });
    };
    EXPECT_TRUE(logged(u"1.5"_s));
    EXPECT_TRUE(logged(u"2.75"_s));
    EXPECT_EQ(lines.last(), u""_s) << "every line is complete";
}

} // namespace
