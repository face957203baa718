// End to end: the real window, the real library and a real simulator process
// published as COM1. A technician's first minute: open, watch the weight, put
// a load on the platform.
#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "tests/wegrix/sim_process.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class LiveWeightTest : public ::testing::Test {
protected:
    LiveWeightTest() {
        // The library resolves COM1 through this folder, where the simulator
        // publishes itself.
        qputenv("WEGRIX_ALIAS_DIR", dir.filePath(u"ports"_s).toLocal8Bit());
        QFile settings(dir.filePath(u"KQ3.ini"_s));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Device]\nPassword=480913\n");
        settings.close();
        sim = std::make_unique<wegrix::testing::SimProcess>(
            std::vector<std::string>{"--tcp", "127.0.0.1:0", "--alias", "COM1", "--baud", "115200"});
        form = std::make_unique<TForm1>(
            kq3::StartupFiles{dir.filePath(u"KQ3.LNG"_s), dir.filePath(u"KQ3.ini"_s)});
        form->show();
    }
    ~LiveWeightTest() override {
        form.reset();
        sim.reset();
    }

    QString net() { return form->findChild<QLabel*>(u"lbl3"_s)->text(); }

    QTemporaryDir dir;
    std::unique_ptr<wegrix::testing::SimProcess> sim;
    std::unique_ptr<TForm1> form;
};

TEST_F(LiveWeightTest, OpeningShowsTheLiveWeightAndALoadChangesIt) {
    form->findChild<QPushButton*>(u"btn1"_s)->click();
    EXPECT_EQ(form->memo()->toPlainText(), u"串口打开成功"_s);

    auto* panel = form->findChild<QWidget*>(u"Panel4"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isHidden(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form->statusPanel(0)->text(), u"重量稳定"_s, 5000);
    EXPECT_EQ(form->statusPanel(2)->text(), u"开机归零"_s);
    QTRY_VERIFY_WITH_TIMEOUT(net().startsWith(u"0.0"_s) && net().endsWith(u"公斤"_s), 5000);

    EXPECT_EQ(sim->command("load 1500"), "ok load 1500");
    QTRY_VERIFY_WITH_TIMEOUT(net().startsWith(u"1.50"_s), 5000);
    EXPECT_EQ(sim->command("load 2750"), "ok load 2750");
    QTRY_VERIFY_WITH_TIMEOUT(net().startsWith(u"2.75"_s), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form->statusPanel(0)->text(), u"重量稳定"_s, 5000);
}

} // namespace
