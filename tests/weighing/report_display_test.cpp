// The live display against reports fired through the callbacks the window
// registered with the (fake) library.
#include "support/main_window_fixture.h"

#include "app/Panel.h"
#include "app/StatusCell.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolTip>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Fields follow the fake weight callback's parameters in order, which the designated initializers
// below must also follow. The defaults give kind 1, two decimals, unit 1 and status 0x01.
struct Weight {
    double net = 0, tare = 0, gross = 0;
    int kind = 1, decimals = 2, unit = 1;
    int raw = 0, filtered = 0, zero = 0, weightAd = 0, status = 0x01;
};

class ReportDisplayTest : public MainWindowTest {
protected:
    // Every test of this fixture starts after start(); CountryCodeTest calls it itself, after
    // writing its language file.
    ReportDisplayTest() { start(); }

    // Fires the callback on the test's own thread, the GUI thread, unlike the tests that fire from
    // a separate reader thread.
    void weight(const Weight& w) {
        wegrix_fake::callbacks().weight(w.net, w.tare, w.gross, w.kind, w.decimals, w.unit, w.raw,
                                        w.filtered, w.zero, w.weightAd, w.status);
    }
    void text(const char* state, const char* head, const char* value, const char* tail,
              int indicators) {
        wegrix_fake::callbacks().textWeight(state, head, value, tail, indicators);
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    // lbl3, lbl5 and lbl7 hold net, tare and gross in that order, as the kind 2 case below shows.
    QStringList values() { return {label("lbl3"), label("lbl5"), label("lbl7")}; }
    QString panel(int i) { return form->statusPanel(i)->text(); }
};

TEST_F(ReportDisplayTest, WeightKindsFillTheLabels) {
    // Kind 0 shows only net: tare 7 and gross 9 leave their labels at 0.00, while two decimals
    // turn 1.5 into "1.50".
    weight({.net = 1.5, .tare = 7, .gross = 9, .kind = 0});
    EXPECT_FALSE(child<QWidget>("Panel4")->isHidden());
    EXPECT_EQ(values(), (QStringList{u"1.50公斤"_s, u"0.00公斤"_s, u"0.00公斤"_s}));

    // Three decimals pad 1.25 to "1.250"; unit 14 switches the suffix, and kind 2 switches the
    // tare caption.
    weight({.net = 1.25, .tare = 0.5, .gross = 1.75, .kind = 2, .decimals = 3, .unit = 14});
    EXPECT_EQ(values(), (QStringList{u"1.250磅"_s, u"0.500磅"_s, u"1.750磅"_s}));
    EXPECT_EQ(label("lbl6"), u"预制皮重:"_s);

    weight({.net = 2, .tare = 1, .gross = 3, .kind = 1, .decimals = 0, .unit = 0});
    EXPECT_EQ(values(), (QStringList{u"2公克"_s, u"1公克"_s, u"3公克"_s}));
    EXPECT_EQ(label("lbl6"), u"皮重:"_s);

    // Any other kind changes only the status bar and the tare caption.
    weight({.kind = 2});
    weight({.net = 99, .kind = 5, .status = 0x00});
    EXPECT_EQ(values(), (QStringList{u"0.00公斤"_s, u"0.00公斤"_s, u"0.00公斤"_s}));
    EXPECT_EQ(label("lbl6"), u"皮重:"_s);
    EXPECT_EQ(panel(0), u"重量不稳定"_s);
    // Reports of these kinds write nothing to the memo.
    EXPECT_TRUE(memoLines().isEmpty());
}

TEST_F(ReportDisplayTest, StatusBitsDriveSevenPanelsAndTheEighthStaysEmpty) {
    weight({.status = 0x04});
    const QStringList expected{u"重量不稳定"_s,          u"重量没有溢出"_s,
                               u"没有开机归零"_s,        u"当前重量大于最小称量范围"_s,
                               u"当前OP盒没有软解锁"_s,  u"当前OP盒硬件没解锁"_s,
                               u"结果的最低位可能非零"_s};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(panel(i), expected[i]) << i;
    EXPECT_EQ(panel(7), QString());

    // Compared with 0x04, the status 0x7B | 0x100 flips the texts of panels 0, 1, 2 and 6.
    weight({.status = 0x7B | 0x100});
    EXPECT_EQ(panel(0), u"重量稳定"_s);
    EXPECT_EQ(panel(1), u"重量溢出"_s);
    EXPECT_EQ(panel(2), u"开机归零"_s);
    EXPECT_EQ(panel(6), u"结果的最低位永远为零"_s);
}

// A cell of fixed width cuts a long text with "…"; the pointer resting on it
// shows the whole text; the text itself stays whole.
TEST_F(ReportDisplayTest, ACutStatusTextShowsWhole) {
    // The window must be shown so the layout gives the cell its real fixed width of 100.
    form->show();
    weight({.status = 0x00});
    auto* cell = qobject_cast<StatusCell*>(form->statusPanel(4));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->width(), 100);
    EXPECT_EQ(cell->text(), u"当前OP盒没有软解锁"_s);
    ASSERT_TRUE(cell->isCut()) << "the test needs a text wider than its cell";

    // A synthetic tooltip event at a point inside the cell stands in for the pointer resting
    // there.
    QHelpEvent hover(QEvent::ToolTip, QPoint(10, 5), cell->mapToGlobal(QPoint(10, 5)));
    QApplication::sendEvent(cell, &hover);
    EXPECT_EQ(QToolTip::text(), u"当前OP盒没有软解锁"_s);

    auto* fitting = qobject_cast<StatusCell*>(form->statusPanel(0));
    ASSERT_NE(fitting, nullptr);
    EXPECT_FALSE(fitting->isCut()) << fitting->text().toStdString();

    // Saves a screenshot only when KQ3_GRAB_DIR is set; otherwise the test does nothing more.
    if (const QByteArray folder = qgetenv("KQ3_GRAB_DIR"); !folder.isEmpty()) {
        form->grab().save(QString::fromLocal8Bit(folder) + u"/status_bar.png"_s);
    }
}

TEST_F(ReportDisplayTest, OnlyStableUnoverflowedWeightsAreKeptForTheCorrection) {
    // Only the report with status 0x01 updates lastStableWeightAd; 0x00 and 0x03 leave 10010 in
    // place.
    weight({.weightAd = 10010, .status = 0x01});
    EXPECT_EQ(form->lastStableWeightAd(), 10010);
    weight({.weightAd = 222, .status = 0x00});
    weight({.weightAd = 333, .status = 0x03});
    EXPECT_EQ(form->lastStableWeightAd(), 10010);
    // Status 0x03 replaces all three figures with "----" and sets the overflow text.
    EXPECT_EQ(values(), (QStringList{u"----"_s, u"----"_s, u"----"_s}));
    EXPECT_EQ(panel(1), u"重量溢出"_s);
}

TEST_F(ReportDisplayTest, AdDiagnosticsGoToTheMemoEvenInOverflow) {
    weight({.net = 5, .kind = 1});
    // Kind 127 writes its four AD values to the memo even with status 0x02, and the figures still
    // switch to "----".
    weight({.kind = 127,
            .raw = 812345,
            .filtered = 812300,
            .zero = -12,
            .weightAd = 30000,
            .status = 0x02});
    EXPECT_EQ(memoLines(), QStringList{u"原始AD:812345,滤波后AD:812300,零点AD:-12,重量AD:30000"_s});
    EXPECT_EQ(values(), (QStringList{u"----"_s, u"----"_s, u"----"_s}));
}

// An out-of-range unit is shown as "[unit N]", and decimals -1 still prints 1.25.
TEST_F(ReportDisplayTest, DamagedUnitOrDecimalsNeverLeaveTheTable) {
    weight({.net = 1.25, .kind = 0, .decimals = -1, .unit = 16});
    EXPECT_EQ(label("lbl3"), u"1.25[unit 16]"_s);
    weight({.net = 1.25, .kind = 0, .decimals = 2, .unit = -3});
    EXPECT_EQ(label("lbl3"), u"1.25[unit -3]"_s);
}

TEST_F(ReportDisplayTest, TextWeightsFillTheSingleFigureDisplay) {
    auto* status = child<Panel>("weightStatus");
    // The single-figure text drops the blanks around head, value and tail, so " ", "  12.5", "kg "
    // becomes "12.5kg".
    text("S", " ", "  12.5", "kg ", 0);
    EXPECT_FALSE(child<QWidget>("pnl5")->isHidden());
    EXPECT_EQ(label("NeoNumLED"), u"12.5kg"_s);
    EXPECT_EQ(status->caption(), u"重量稳定"_s);

    // A lowercase "s" is also read as stable.
    text("s", "+", "1", "g", 0);
    EXPECT_EQ(status->caption(), u"重量稳定"_s);
    EXPECT_EQ(label("NeoNumLED"), u"+1g"_s);

    // State "F" replaces the figure with dashes; "U" gives the unstable caption.
    text("F", "+", "1.25", "kg", 0);
    EXPECT_EQ(label("NeoNumLED"), u"----------"_s);
    EXPECT_EQ(status->caption(), u"重量溢出或没有开机归零"_s);
    text("U", "-", "0.5", "kg", 0);
    EXPECT_EQ(status->caption(), u"重量不稳定"_s);
}

TEST_F(ReportDisplayTest, IndicatorsColourThePanelsAndGateTheTare) {
    const QColor green(0, 128, 0);
    const QColor face = QApplication::palette().color(QPalette::Button);
    auto* zero = child<Panel>("zeroPan");
    auto* tare = child<Panel>("flayPan");

    // Indicator 0x30 colours both panels green and disallows tare.
    text("U", "+", "3.1", "kg", 0x30);
    EXPECT_EQ(zero->color(), green);
    EXPECT_EQ(tare->color(), green);
    EXPECT_FALSE(form->tareAllowed());

    text("U", "+", "3.1", "kg", 0x00); // indicator off: the flag stays
    EXPECT_EQ(zero->color(), face);
    EXPECT_EQ(tare->color(), face);
    EXPECT_FALSE(form->tareAllowed());

    // With 0x20 and a zero figure, tare becomes allowed and stays so through later non-zero 0x20
    // reports.
    text("U", "+", "0.00", "kg", 0x20);
    EXPECT_TRUE(form->tareAllowed());
    text("U", "+", "3.1", "kg", 0x20);
    text("S", "+", "3.1", "kg", 0x20);
    EXPECT_TRUE(form->tareAllowed());
}

TEST_F(ReportDisplayTest, TemperatureTableAlwaysHasFifteenPoints) {
    WgTemperaturePoints points{};
    points.points[0] = {25, 81234, 1234.5};
    points.points[1] = {-10, -5, 0.000001};
    wegrix_fake::callbacks().temperature(1, 3, 2, points);
    const QStringList lines = memoLines();
    // Three header lines and then all 15 points make 18 lines; points left unset print as zeros.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], u"当前是否在温度补偿状态度:1"_s);
    EXPECT_EQ(lines[1], u"已有温度补偿值标志级:3"_s);
    EXPECT_EQ(lines[2], u"学习点的个数:2"_s);
    EXPECT_EQ(lines[3], u"温度:25  当前温度零点AD:81234  满重－零重:1234.5"_s);
    // 0.000001 is printed as "1E-6".
    EXPECT_EQ(lines[4], u"温度:-10  当前温度零点AD:-5  满重－零重:1E-6"_s);
    EXPECT_EQ(lines[17], u"温度:0  当前温度零点AD:0  满重－零重:0"_s);
}

// Does not start the window in its constructor, so a test can write the language file first.
class CountryCodeTest : public MainWindowTest {};

TEST_F(CountryCodeTest, ReportSelectsOnlyItemsThatExist) {
    writeLanguageFile(
        u"[OpBoxCountryCode]\n0=标准\n1=斯里兰卡\n2=泰国\n3=台湾\n4=约旦\n5=巴西\n"_s);
    start();
    auto* list = child<QComboBox>("cbxOpBoxCountryCode");
    auto report = wegrix_fake::callbacks().countryCode();
    // Items 0 to 5 exist; reports 6 and -1 leave the selection at 3, but every report still writes
    // its memo line.
    report(3);
    EXPECT_EQ(list->currentIndex(), 3);
    report(6);
    report(-1);
    EXPECT_EQ(list->currentIndex(), 3);
    report(0);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(memoLines(), (QStringList{u"读取OP盒国别成功:3"_s, u"读取OP盒国别成功:6"_s,
                                        u"读取OP盒国别成功:-1"_s, u"读取OP盒国别成功:0"_s}));
}

TEST_F(CountryCodeTest, WithAnEmptyListEveryReportStillWritesItsLine) {
    start();
    wegrix_fake::callbacks().countryCode()(0);
    // Without a language file the combo box is empty, so nothing is selected and the index stays
    // -1.
    EXPECT_EQ(child<QComboBox>("cbxOpBoxCountryCode")->currentIndex(), -1);
    EXPECT_EQ(memoLines(), QStringList{u"读取OP盒国别成功:0"_s});
}

TEST_F(ReportDisplayTest, StreamedReportsReachTheWindowOnlyOnItsOwnThread) {
    std::thread reader(
        [] { wegrix_fake::callbacks().weight(4.5, 0, 4.5, 0, 1, 1, 0, 0, 0, 0, 0x01); });
    reader.join();
    // The report from another thread is queued; the label changes only once the GUI thread
    // processes events.
    EXPECT_EQ(label("lbl3"), u"0.00"_s); // nothing touched from the reader thread
    QCoreApplication::processEvents();
    EXPECT_EQ(label("lbl3"), u"4.5公斤"_s);
}

TEST_F(ReportDisplayTest, AStreamReportQueuedBeforeAProvokedOneDoesNotStepTheDisplayBack) {
    std::thread reader([] {
        // These older reports are queued; after processEvents the display must still show the
        // newer GUI-thread values, 2.00 and 2kg.
        wegrix_fake::callbacks().weight(1, 0, 1, 0, 2, 1, 0, 0, 0, 0, 0x01);
        wegrix_fake::callbacks().textWeight("S", "", "1", "kg", 0);
    });
    reader.join();
    // Provoked by a device call on the GUI thread: handled before the queue runs.
    weight({.net = 2, .kind = 0});
    text("S", "", "2", "kg", 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(label("lbl3"), u"2.00公斤"_s);
    EXPECT_EQ(label("NeoNumLED"), u"2kg"_s);
}

// The two weight panels share one place in the bottom strip. The one in front
// must hide the other completely: the strip must look exactly as it does with
// the back panel hidden, and a click on one of the back panel's buttons must
// land on the front panel.
class WeightPanelsTest : public ReportDisplayTest {
protected:
    // Grabs the whole bottom strip, with both panels in it, as one image.
    QImage strip() { return child<QWidget>("pnl1")->grab().toImage(); }

    void expectOnlyFrontShows(const char* front, const char* back, const char* step) {
        SCOPED_TRACE(step);
        auto* frontPanel = child<QWidget>(front);
        auto* backPanel = child<QWidget>(back);
        ASSERT_TRUE(frontPanel->isVisible());
        ASSERT_TRUE(backPanel->isVisible());
        const QImage both = strip();
        // The back panel is hidden only for this grab and shown again, so the hit test below runs
        // with both panels visible.
        backPanel->hide();
        const QImage frontAlone = strip();
        backPanel->show();
        EXPECT_TRUE(both == frontAlone) << "the back panel shows through";

        auto* strip = child<QWidget>("pnl1");
        for (auto* button : backPanel->findChildren<QAbstractButton*>()) {
            if (button->isHidden())
                continue;
            // The button's centre is mapped into the strip's coordinates; childAt returns the
            // topmost widget there.
            const QPoint centre = button->mapTo(strip, button->rect().center());
            QWidget* hit = strip->childAt(centre);
            EXPECT_TRUE(hit == frontPanel || frontPanel->isAncestorOf(hit))
                << button->objectName().toStdString() << " takes the click";
        }
    }
};

TEST_F(WeightPanelsTest, TheFrontPanelHidesTheOtherCompletely) {
    // The fixed size keeps the layout the same for each grab within the test.
    form->resize(1000, 700);
    auto* protocols = child<QComboBox>("ComboBox1");
    protocols->setCurrentIndex(0);
    // Emitting activated stands in for a user pick, which a plain setCurrentIndex would not
    // signal.
    emit protocols->activated(0); // active protocol: the single-figure display
    text("S", "+", "0.000", "kg", 0x10);
    weight({.net = 1.5, .kind = 1});
    QCoreApplication::processEvents();
    expectOnlyFrontShows("Panel4", "pnl5", "weight report after a protocol pick");

    text("S", "+", "0.000", "kg", 0x10);
    QCoreApplication::processEvents();
    expectOnlyFrontShows("pnl5", "Panel4", "text report in front of the weight panel");

    // Each step shows that the kind of the latest report decides which panel is in front.
    weight({.net = 2.5, .kind = 1});
    QCoreApplication::processEvents();
    expectOnlyFrontShows("Panel4", "pnl5", "weight report in front again");
}

} // namespace
