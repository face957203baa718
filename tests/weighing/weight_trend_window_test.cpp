// The weight trend window against reports fired through the callbacks the main
// window registered with the (fake) library, and the menu and key that open it.
#include "support/main_window_fixture.h"
#include "support/trend_chart.h"

#include "wegrix/fake/wegrix_fake.h"
#include "weighing/WeightTrendWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <sys/resource.h>

#include <csignal>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The distinct y values of a series, so checks ignore point order, x positions and repeated
// weights.
std::set<double> valuesOf(const QXYSeries* series) {
    std::set<double> values;
    for (const QPointF& point : series->points())
        values.insert(point.y());
    return values;
}

// Splits on '\n' only, so lines written with CRLF keep their trailing '\r'. A final newline would
// leave an empty last element, which is dropped, so a header and one row count as 2.
QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class WeightTrendTest : public MainWindowTest {
protected:
    // Starts the main window through the fixture and takes the trend window it created.
    WeightTrendTest() {
        start();
        trend = form->findChild<kq3::WeightTrendWindow*>();
    }

    // Sends a report through the registered callback with tare 0.5, gross net + 0.5, two decimals
    // and the numbers 1, 2, 3, 4. The log test finds these as 0.50, net + 0.5, 2 and the last four
    // columns of the row.
    void weight(double net, int status, int kind = 1, int unit = 1) {
        wegrix_fake::callbacks().weight(net, 0.5, net + 0.5, kind, 2, unit, 1, 2, 3, 4, status);
    }
    // Draws now at the window's own clock reading, so the series can be checked right after
    // reports are sent.
    void redraw() { trend->redrawAt(trend->clockSeconds()); }
    // A control of the trend window as a user reaches it: in the shown window.
    template <class Widget> Widget* trendChild(const char* name) {
        trend->show();
        auto* found = trend->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    kq3::WeightTrendWindow* trend = nullptr;
};

TEST_F(WeightTrendTest, TheMenuOfEitherWeightPanelOpensTheTrend) {
    ASSERT_NE(trend, nullptr);
    // Both weight panels must offer the same entry and open the same window.
    for (const char* panelLabel : {"lbl3", "NeoNumLED"}) {
        auto* label = child<QLabel>(panelLabel);
        label->parentWidget()->show();
        // Hidden first, so the visibility check after the menu proves the entry opened it.
        trend->hide();
        QStringList entries;
        // Zero-delay timer: it runs while the popup is up, so it can read and drive the menu
        // before sendEvent returns and entries is checked.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (const QAction* action : menu->actions()) {
                entries.append(action->text());
                EXPECT_EQ(action->shortcut(), QKeySequence(u"Ctrl+T"_s));
                EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
            }
            // With no entry active, Down highlights the first one and Return triggers it.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // A right click on the label reaches its panel.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                                label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &click);
        EXPECT_EQ(entries, QStringList{u"重量趋势…"_s}) << panelLabel;
        EXPECT_TRUE(trend->isVisible()) << panelLabel;
    }
    // Both panels led to the same window, so there is still exactly one under the form.
    EXPECT_EQ(form->findChildren<kq3::WeightTrendWindow*>().size(), 1) << "one trend window";
}

TEST_F(WeightTrendTest, CtrlTOpensTheTrendFromAnyControlOfTheMainWindow) {
    // Window shortcuts only reach the active window, so the test waits for activation before
    // sending the key.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_FALSE(trend->isVisible());
    // The key goes to the memo, which is not a weight panel, to show the shortcut works from any
    // control.
    QTest::keyClick(form->memo(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(trend->isVisible());
}

// Weights that differ by a few display steps, or not at all: the axis
// labels, printed with the report's decimals, still all differ.
TEST_F(WeightTrendTest, TheNetAxisNeverRepeatsALabel) {
    // Each picture gives the decimals its reports carry and the nets sent. Several nets are finer
    // than those decimals or round to the same text, where evenly spaced ticks could print alike.
    const struct {
        int decimals;
        std::vector<double> nets;
    } pictures[] = {
        {2, {1.50}},
        {2, {1.50, 1.51}},
        {2, {1.50, 1.53}},
        {2, {12.34, 12.37}},
        {2, {-0.01, 0.02}},
        {0, {1499, 1502}},
        {3, {1.500}},
        {3, {1.500, 1.501}},
        {0, {1499, 1502}},
        {3, {1.500, 1.501, 1.499}},
        {3, {1.500, 1.502}},
        {3, {1.500, 1.503}},
        {3, {1.499, 1.503}},
        {3, {1.500, 1.507}},
        {1, {0.0, 0.3}},
        {3, {9.998, 10.003}},
        {3, {1.5004, 1.5012}},
        {3, {1.5001, 1.5003}},
        {3, {1.50049, 1.50051}},
        {2, {1.5049, 1.5151}},
        {3, {1.5004, 1.5009, 1.5016}},
    };
    trend->resize(640, 420);
    trend->show();
    // Starts at 1 so the first picture uses unit 14; the units alternate after that.
    int unit = 1;
    for (const auto& picture : pictures) {
        // Another unit starts a new picture.
        unit = unit == 1 ? 14 : 1;
        for (const double net : picture.nets) {
            // Zero tare, gross equal to net, and status 0x01, which the next test shows drawn on
            // the net line and not marked unstable.
            wegrix_fake::callbacks().weight(net, 0, net, 1, picture.decimals, unit, 1, 2, 3, 4,
                                            0x01);
            redraw();
        }
        const QValueAxis* axis = netAxis(trend);
        ASSERT_GE(axis->tickCount(), 2);
        std::set<QString> labels;
        // Tick spacing. Example: min 1499, max 1502 and 13 ticks give a step of 0.25, so the
        // second tick, 1499.25, printed with no decimals reads "1499" like the first, and the set
        // would hold fewer than 13 labels.
        const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
        for (int i = 0; i < axis->tickCount(); ++i) {
            // Each tick is printed with the axis's own printf-style label format.
            labels.insert(QString::asprintf(axis->labelFormat().toLatin1().constData(),
                                            axis->min() + i * step));
        }
        const auto [lowest, highest] =
            std::minmax_element(picture.nets.begin(), picture.nets.end());
        EXPECT_EQ(labels.size(), static_cast<std::size_t>(axis->tickCount()))
            << *lowest << ".." << *highest << ": " << axis->min() << ".." << axis->max() << " in "
            << axis->tickCount() << " ticks";
        // The range must cover every weight sent; 1e-9 absorbs floating-point error in the bounds.
        EXPECT_LE(axis->min(), *lowest + 1e-9);
        EXPECT_GE(axis->max(), *highest - 1e-9);
    }

    // Saves the last picture as trend.png only when KQ3_GRAB_DIR names a folder.
    if (const QByteArray folder = qgetenv("KQ3_GRAB_DIR"); !folder.isEmpty()) {
        trend->grab().save(QString::fromLocal8Bit(folder) + u"/trend.png"_s);
    }
}

TEST_F(WeightTrendTest, ReportsDrawTheNetLineWithTheUnstableOnesMarked) {
    // Three reports below carry an overflow, a diagnostic or only a status; none of them may be
    // drawn.
    weight(1.0, 0x01);
    weight(2.0, 0x00);
    weight(3.0, 0x41);
    weight(2.5, 0x40);
    weight(50.0, 0x03);      // overflow: no weight to draw
    weight(60.0, 0x01, 127); // AD diagnostic: no net weight
    weight(70.0, 0x01, 5);   // status only
    EXPECT_EQ(child<QLabel>("lbl3")->text(), u"----"_s) << "the panel shows what it always did";
    redraw();

    // Only the two extremes must appear. includes lets the middle weights be left out but rejects
    // any value outside the four drawable ones, such as 50, 60 or 70.
    const std::set<double> drawn = valuesOf(netSeries(trend));
    EXPECT_TRUE(drawn.contains(1.0) && drawn.contains(3.0)) << "the extremes are drawn";
    EXPECT_TRUE(std::includes(std::set<double>{1.0, 2.0, 2.5, 3.0}.begin(),
                              std::set<double>{1.0, 2.0, 2.5, 3.0}.end(), drawn.begin(),
                              drawn.end()));
    // Exactly the weights sent with status 0x00 and 0x40 are marked, not those sent with 0x01 or
    // 0x41.
    EXPECT_EQ(valuesOf(unstableSeries(trend)), (std::set<double>{2.0, 2.5}));
    EXPECT_EQ(netAxis(trend)->titleText(), u"净重 (公斤)"_s);
    EXPECT_LE(netAxis(trend)->min(), 1.0);
    EXPECT_GE(netAxis(trend)->max(), 3.0);
    EXPECT_EQ(netSeries(trend)->name(), u"净重"_s);
    EXPECT_EQ(unstableSeries(trend)->name(), u"不稳定"_s);

    // A diagnostic report in another unit changes nothing drawn; weights in
    // another unit start a new picture.
    weight(5.0, 0x01, 127, 14);
    // The diagnostic report in unit 14 neither added to nor reset the four weights of unit 1.
    EXPECT_EQ(trend->history().size(), 4u);
    weight(4.0, 0x01, 1, 14);
    redraw();
    // The first weight in unit 14 drops the four earlier ones; the axis title follows the new
    // unit.
    EXPECT_EQ(trend->history().size(), 1u);
    EXPECT_EQ(valuesOf(netSeries(trend)), (std::set<double>{4.0}));
    EXPECT_EQ(netAxis(trend)->titleText(), u"净重 (磅)"_s);
}

TEST_F(WeightTrendTest, PauseFreezesThePictureWhileTheLogGoesOn) {
    const QString path = dir.filePath(u"weights.csv"_s);
    // Logging starts before the first report, so every report below becomes a row.
    ASSERT_TRUE(trend->startLogging(path));
    weight(1.0, 0x01);
    redraw();
    // Pausing swaps the pause button for the paused label.
    trendChild<QPushButton>("btnPause")->click();
    EXPECT_TRUE(trend->paused());
    EXPECT_FALSE(trendChild<QLabel>("lblPaused")->isHidden());
    EXPECT_TRUE(trendChild<QPushButton>("btnPause")->isHidden());

    weight(9.0, 0x00);
    // While paused, refresh leaves the picture alone, yet the 9.0 report still enters the history
    // and the log.
    trend->refresh();
    EXPECT_EQ(valuesOf(netSeries(trend)), (std::set<double>{1.0})) << "the picture stands";
    EXPECT_EQ(trend->history().size(), 2u);
    // Header plus the 1.0 and 9.0 rows gives three lines.
    EXPECT_EQ(linesOf(path).size(), 3) << "header and both reports";
    EXPECT_TRUE(trendChild<QLabel>("lblLog")->text().contains(u"已写 2 行"_s));

    // Resuming redraws at once: the 9.0 received during the pause shows without a further report.
    trendChild<QPushButton>("btnResume")->click();
    EXPECT_FALSE(trend->paused());
    EXPECT_TRUE(valuesOf(netSeries(trend)).contains(9.0));
    EXPECT_TRUE(trendChild<QLabel>("lblPaused")->isHidden());
}

TEST_F(WeightTrendTest, EachReportIsALineOnDiskAndClosingTheWindowEndsTheLog) {
    form->findChild<QAction*>(u"actWeightTrend"_s)->trigger();
    const QString path = dir.filePath(u"log.csv"_s);
    ASSERT_TRUE(trend->startLogging(path));
    // The log button is hidden while a log runs.
    EXPECT_TRUE(trendChild<QPushButton>("btnLog")->isHidden());
    weight(1.25, 0x01);

    const QList<QByteArray> lines = linesOf(path); // read while the log is open
    // The row is on disk right after the report: header plus one row.
    ASSERT_EQ(lines.size(), 2);
    // The header is a fixed three-byte lead and the column names, ending in the '\r' left by
    // splitting on '\n'.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBFtime,net,tare,gross,unit,decimals,kind,status,stable,"
                        "overflow,raw_ad,filtered_ad,zero_ad,weight_ad\r");
    // Net 1.25, tare 0.50 and gross 1.75 in two decimals, then the unit, decimals 2, kind 1,
    // status 1, stable 1, overflow 0 and the four numbers the helper sends.
    EXPECT_TRUE(lines[1].endsWith(u",1.25,0.50,1.75,公斤,2,1,1,1,0,1,2,3,4\r"_s.toUtf8()))
        << lines[1].toStdString();
    // The first 23 characters, 10 + 1 + 8 + 1 + 3, must parse as the timestamp.
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromLatin1(lines[1].left(23)), u"yyyy-MM-dd HH:mm:ss.zzz"_s)
            .isValid())
        << lines[1].toStdString();

    // Closing ends the log: a later report writes no line but still enters the history, which
    // reaches 2.
    trend->close();
    EXPECT_FALSE(trend->logging());
    EXPECT_TRUE(trendChild<QLabel>("lblLog")->text().contains(u"记录已停止"_s));
    weight(2.0, 0x01);
    EXPECT_EQ(linesOf(path).size(), 2);
    EXPECT_EQ(trend->history().size(), 2u) << "the history goes on while the window is closed";
}

TEST_F(WeightTrendTest, TheLogButtonAsksForTheFile) {
    const QString path = dir.filePath(u"chosen.csv"_s);
    QString title;
    // The file dialog is modal; the timer runs inside its loop, records the title, picks the path
    // and accepts so click returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    trendChild<QPushButton>("btnLog")->click();
    EXPECT_EQ(title, u"记录到文件"_s);
    EXPECT_TRUE(trend->logging());
    EXPECT_FALSE(trendChild<QPushButton>("btnStopLog")->isHidden());
    // Stopping before any report leaves only the header.
    trendChild<QPushButton>("btnStopLog")->click();
    EXPECT_FALSE(trend->logging());
    EXPECT_EQ(linesOf(path).size(), 1);
}

TEST_F(WeightTrendTest, AFileThatCannotBeMadeOrWrittenIsSaidInTheWindow) {
    const QString missing = dir.filePath(u"no-folder/log.csv"_s);
    // A path inside a folder that does not exist cannot be created, so startLogging refuses and
    // the label names the path.
    EXPECT_FALSE(trend->startLogging(missing));
    auto* line = trendChild<QLabel>("lblLog");
    EXPECT_TRUE(line->text().startsWith(u"无法创建记录文件 "_s + missing))
        << line->text().toStdString();
    // The log button stays available so another file can be chosen.
    EXPECT_FALSE(trendChild<QPushButton>("btnLog")->isHidden());

    // A file that may not grow beyond its header: the first row fails to go in.
    const QString path = dir.filePath(u"full.csv"_s);
    ASSERT_TRUE(trend->startLogging(path));
    // With SIGXFSZ ignored, writing past the size limit fails with an error instead of ending the
    // test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The soft limit becomes the file's current size, the header alone, so the first row cannot go
    // in. The hard limit is kept, since an unprivileged process could not raise it back.
    const rlimit small{static_cast<rlim_t>(QFile(path).size()), limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    weight(1.0, 0x01);
    // Limit and handler are restored before any check, so a failing check cannot leave them set.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    // The failed write ends the log; the label names the path, the failure and zero rows written.
    EXPECT_FALSE(trend->logging());
    EXPECT_TRUE(line->text().startsWith(u"写入记录文件 "_s + path + u" 失败"_s))
        << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(u"0 行"_s));
    EXPECT_FALSE(trendChild<QPushButton>("btnLog")->isHidden());
    // The report still entered the history despite the failed write.
    EXPECT_EQ(trend->history().size(), 1u) << "the picture goes on";
}

} // namespace
