// End to end: the real window, the real library and a real simulator process
// published as COM1. A technician's first minute: open, watch the weight, put
// a load on the platform.
#include "app/Panel.h"
#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "tests/e2e/tool_with_simulator.h"
#include "tests/support/sim_process.h"
#include "wegrix/include/wegrix.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using kq3::testing::eventually;

class LiveWeightTest : public kq3::testing::ToolWithSimulator {
protected:
    QString net() { return form->findChild<QLabel*>(u"lbl3"_s)->text(); }
};

TEST_F(LiveWeightTest, OpeningShowsTheLiveWeightAndALoadChangesIt) {
    form->findChild<QPushButton*>(u"btn1"_s)->click();
    // Compares the whole memo, not its last line, so any line written before or besides the open
    // message fails the test.
    EXPECT_EQ(form->memo()->toPlainText(), u"串口打开成功"_s);

    auto* panel = form->findChild<QWidget*>(u"Panel4"_s);
    // Polled with eventually because the panel and the status change only as the event loop
    // delivers the box's reports.
    EXPECT_TRUE(eventually([&] { return !panel->isHidden(); }));
    EXPECT_TRUE(eventually([&] { return form->statusPanel(0)->text() == u"重量稳定"_s; }))
        << form->statusPanel(0)->text().toStdString();
    // Read once without waiting: by the time the weight shows stable, the start-up zeroing status
    // is expected to be set.
    EXPECT_EQ(form->statusPanel(2)->text(), u"开机归零"_s);
    EXPECT_TRUE(eventually([&] { return net().startsWith(u"0.0"_s) && net().endsWith(u"公斤"_s); }))
        << net().toStdString();

    EXPECT_EQ(sim->command("load 1500"), "ok load 1500");
    // Prefix matches tolerate trailing digits: a 1500 g load must read 1.50… kg and a 2750 g load
    // 2.75… kg.
    EXPECT_TRUE(eventually([&] { return net().startsWith(u"1.50"_s); })) << net().toStdString();
    EXPECT_EQ(sim->command("load 2750"), "ok load 2750");
    EXPECT_TRUE(eventually([&] { return net().startsWith(u"2.75"_s); })) << net().toStdString();
    EXPECT_TRUE(eventually([&] { return form->statusPanel(0)->text() == u"重量稳定"_s; }))
        << form->statusPanel(0)->text().toStdString();
}

TEST_F(LiveWeightTest, TheActiveProtocolFeedsTheSingleFigureDisplay) {
    form->findChild<QPushButton*>(u"btn1"_s)->click();
    EXPECT_EQ(sim->command("load 1234"), "ok load 1234");
    auto* protocols = form->findChild<QComboBox*>(u"ComboBox1"_s);
    protocols->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand to run the window's handler.
    emit protocols->activated(0);
    form->findChild<QPushButton*>(u"BitBtn5"_s)->click();
    EXPECT_EQ(form->memo()->toPlainText(), u"串口打开成功\n设置协议成功"_s);

    auto* led = form->findChild<QLabel*>(u"NeoNumLED"_s);
    // The exact text is pinned, sign and unit included: a 1234 g load is expected as +1.235kg on
    // the single-figure display.
    EXPECT_TRUE(eventually([&] { return led->text() == u"+1.235kg"_s; }))
        << led->text().toStdString();
    EXPECT_FALSE(form->findChild<QWidget*>(u"pnl5"_s)->isHidden());
    EXPECT_TRUE(form->findChild<QWidget*>(u"Panel4"_s)->isHidden());
    EXPECT_TRUE(eventually([&] {
        return form->findChild<Panel*>(u"weightStatus"_s)->caption() == u"重量稳定"_s;
    })) << form->findChild<Panel*>(u"weightStatus"_s)->caption().toStdString();
}

TEST_F(LiveWeightTest, AKilledBoxGreysTheFiguresThoughNoReportWasDue) {
    form->findChild<QPushButton*>(u"btn1"_s)->click();
    auto* figure = form->findChild<QLabel*>(u"lbl3"_s);
    ASSERT_TRUE(eventually([&] { return net().endsWith(u"公斤"_s); })) << net().toStdString();
    // With the stream stopped no report is due, so the figures never grey for
    // silence: only the library seeing the link drop can grey them, however
    // long a busy machine takes.
    form->findChild<QLineEdit*>(u"etse1"_s)->setText(u"0"_s);
    form->findChild<QPushButton*>(u"btn6"_s)->click();
    ASSERT_TRUE(figure->isEnabled());
    // Kept so the check below can tell that greying leaves the figure's text as it was.
    const QString last = net();

    // Ends the simulator process outright, so the library sees the link drop rather than a pause.
    sim->kill();
    EXPECT_TRUE(eventually([&] { return !figure->isEnabled(); }));
    EXPECT_EQ(net(), last);
}

} // namespace
