// The trend's drawing is a module loaded when the trend is first shown: the
// started tool has no chart library in its address space, and a trend window
// whose module cannot be loaded says why and goes on recording. This
// executable must not link Qt Charts, or the library would be mapped from its
// start.
#include "support/main_window_fixture.h"

#include "weighing/WeightTrendWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <fstream>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// The files this process has mapped whose path contains `name`.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos)
            return true;
    }
    return false;
}

kq3::WeightReport weighing(double net) {
    return kq3::WeightReport{.net = net, .kind = 1, .decimals = 2, .unitIndex = 1, .status = 0x01};
}

class TrendPlotLoadingTest : public MainWindowTest {};

TEST_F(TrendPlotLoadingTest, TheChartLibraryIsLoadedWhenTheTrendIsFirstShownAndNotBefore) {
    const std::string libraries[] = {"/libQt6Charts.so", "/libQt6OpenGLWidgets.so",
                                     "/libQt6OpenGL.so", "/" KQ3_TREND_PLOT_FILE};
    start();
    QApplication::processEvents();
    ASSERT_TRUE(form->isVisible());
    for (const std::string& library : libraries)
        EXPECT_FALSE(mapped(library)) << library << " is mapped by the started tool";

    form->findChild<QAction*>(u"actWeightTrend"_s)->trigger();
    auto* trend = form->findChild<kq3::WeightTrendWindow*>();
    ASSERT_TRUE(trend->isVisible());
    EXPECT_EQ(trend->plotWidget()->objectName(), u"chartTrend"_s);
    for (const std::string& library : libraries)
        EXPECT_TRUE(mapped(library)) << library << " is not mapped with the trend shown";
}

TEST_F(TrendPlotLoadingTest, WithoutItsModuleTheTrendSaysWhyAndGoesOnRecording) {
    const QString module = dir.filePath(QStringLiteral(KQ3_TREND_PLOT_FILE));
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString reason; // the start of the loader's reason
    };
    const Case cases[] = {
        {"no module", [] {}, module + u" does not exist"_s},
        {"not a library",
         [&] {
             QFile file(module);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a library\n");
         },
         u"Cannot load library "_s + module},
        {"a library without the entry",
         [&] { ASSERT_TRUE(QFile::copy(QStringLiteral(WEGRIX_LIBRARY), module)); },
         module + u" has no function kq3_make_trend_plot"_s},
    };
    const kq3::WeightTrendTexts texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(module);
        c.prepare();
        kq3::WeightTrendWindow trend(nullptr, dir.path());
        const QString log = dir.filePath(u"log.csv"_s);
        ASSERT_TRUE(trend.startLogging(log));
        trend.show();

        auto* line = qobject_cast<QLabel*>(trend.plotWidget());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->objectName(), u"lblPlotFailure"_s);
        EXPECT_TRUE(line->isVisible());
        EXPECT_TRUE(line->text().startsWith(texts[kq3::TrendText::PlotFailed].arg(c.reason)))
            << line->text().toStdString();

        for (const double net : {1.0, 2.0, 3.0})
            trend.addReport(weighing(net), u"公斤"_s);
        trend.refresh();
        EXPECT_EQ(trend.history().size(), 3u);
        EXPECT_TRUE(trend.logging());
        trend.close();
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count('\n'), 4) << "the header and the three reports";
    }
    EXPECT_FALSE(mapped("/libQt6Charts.so"));
}

} // namespace
