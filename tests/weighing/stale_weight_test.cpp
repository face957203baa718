// The weight figures grey while the box is silent although it should stream,
// and after a close; the next report restores them. Driven through the fake.
#include "support/main_window_fixture.h"

#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class StaleWeightTest : public MainWindowTest {
protected:
    StaleWeightTest() { start(); }

    void click(const char* button) { child<QAbstractButton>(button)->click(); }
    void weight() { wegrix_fake::callbacks().weight(1.5, 0, 1.5, 1, 3, 1, 0, 0, 0, 0, 0x01); }
    void text() { wegrix_fake::callbacks().textWeight("S", "", "1.5", "kg", 0); }
    // Whether each of the four figures is drawn as live (not greyed).
    std::vector<bool> live() {
        std::vector<bool> result;
        for (const char* name : {"lbl3", "lbl5", "lbl7", "NeoNumLED"})
            result.push_back(child<QLabel>(name)->isEnabled());
        return result;
    }
    const std::vector<bool> allLive{true, true, true, true};
    const std::vector<bool> allGrey{false, false, false, false};
};

TEST_F(StaleWeightTest, SilenceGreysTheFiguresAndTheNextReportRestoresThem) {
    click("btn1");
    weight();
    text();
    EXPECT_EQ(live(), allLive);
    // Three periods of the opening rate (10 a second) pass without a report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return live() == allGrey; }, 2000));
    EXPECT_EQ(child<QLabel>("lbl3")->text(), u"1.500公斤"_s); // the last value stays
    weight();
    EXPECT_EQ(live(), allLive);

    // A close greys them at once.
    click("btn2");
    EXPECT_EQ(live(), allGrey);
    text();
    EXPECT_EQ(live(), allLive);
}

TEST_F(StaleWeightTest, ALinkTheLibrarySawDropGreysThemBeforeTheReportsAreOverdue) {
    child<QLineEdit>("etse1")->setText(u"1"_s);
    click("btn1");
    click("btn6"); // one report a second: three seconds before silence counts
    weight();
    wegrix_fake::setLinkState(WG_LINK_LOST);
    EXPECT_TRUE(QTest::qWaitFor([&] { return live() == allGrey; }, 1000));
    wegrix_fake::setLinkState(WG_LINK_UP);
    weight();
    EXPECT_EQ(live(), allLive);
}

TEST_F(StaleWeightTest, AStreamThatAFactoryCommandRestartedIsWatchedAgain) {
    child<QLineEdit>("etse1")->setText(u"0"_s);
    click("btn1");
    click("btn6"); // the stream stopped: no report is due
    weight();
    // Zero learning pauses the stream and restarts it at 10 reports a second.
    click("btn12");
    EXPECT_EQ(live(), allLive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return live() == allGrey; }, 2000));
    weight();
    EXPECT_EQ(live(), allLive);
}

} // namespace
