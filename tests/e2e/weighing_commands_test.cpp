// End to end: the real window, the real library and a real simulator process
// published as COM1. The technician reveals the operation page with the shipped
// full access code, loads the platform, and zeroes, tares, sets the preset
// tare, the unit and the rate from the buttons; what the box refuses reads as
// the failure line of the command.
#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "app/uInputPswd.h"
#include "tests/e2e/tool_with_simulator.h"
#include "tests/support/sim_process.h"
#include "wegrix/include/wegrix.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using kq3::testing::eventually;

class WeighingCommandsEndToEnd : public kq3::testing::ToolWithSimulator {
protected:
    WeighingCommandsEndToEnd() : ToolWithSimulator(kq3::testing::SimClock::Manual) {}

    // Ctrl+Alt+Shift+F12 and the code typed into the prompt, then Enter.
    void typeAccessCode(const QString& code) {
        QTimer answerer;
        answerer.setSingleShot(true);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* prompt = qobject_cast<TfrmInputPswd*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            auto* field = prompt->findChild<QLineEdit*>(u"edPswd"_s);
            QTest::keyClicks(field, code);
            QTest::keyClick(field, Qt::Key_Return);
        });
        answerer.start(0);
        QTest::keyClick(child<QWidget>("cbb1"), Qt::Key_F12,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    }

    QString label(const char* name) { return child<QLabel>(name)->text(); }
    bool stable() { return form->statusPanel(0)->text() == u"重量稳定"_s; }

    // Puts `grams` on the platform and waits until the net label starts with
    // `net` and the reading is stable.
    void load(int grams, const QString& net) {
        sim->settleAt(grams);
        EXPECT_TRUE(eventually([&] { return label("lbl3").startsWith(net) && stable(); }))
            << grams << " g: " << label("lbl3").toStdString() << " "
            << form->statusPanel(0)->text().toStdString();
    }

    // Net, tare and gross as the panel shows them, once they read as given
    // (the box's clock moves on, so that reports of the new state come).
    void expectPanel(const QString& net, const QString& tare, const QString& gross) {
        sim->advance(300);
        EXPECT_TRUE(eventually([&] {
            return label("lbl3").startsWith(net) && label("lbl5").startsWith(tare) &&
                   label("lbl7").startsWith(gross);
        })) << label("lbl3").toStdString()
            << " / " << label("lbl5").toStdString() << " / " << label("lbl7").toStdString();
    }

    void click(const char* button) { child<QPushButton>(button)->click(); }
};

TEST_F(WeighingCommandsEndToEnd, TheFullCodeRevealsTheOperationPageAndItsCommandsWork) {
    auto* pages = child<QTabWidget>("pgc1");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(child<QWidget>("ts2"))));
    typeAccessCode(u"mode4826153"_s);
    for (const char* page : {"ts2", "ts3", "ts4", "ts5"})
        EXPECT_TRUE(pages->isTabVisible(pages->indexOf(child<QWidget>(page)))) << page;

    click("btn1");
    EXPECT_EQ(lastLine(), u"串口打开成功"_s);
    sim->settle();
    EXPECT_TRUE(eventually([&] { return !child<QWidget>("Panel4")->isHidden() && stable(); }));

    // The capacity is 30 kg: the zero-setting range is 600 g either side of
    // the power-on zero.
    load(500, u"0.50"_s);
    click("btn9");
    EXPECT_EQ(lastLine(), u"去皮发送成功"_s);
    expectPanel(u"0.000"_s, u"0.500"_s, u"0.500"_s);

    load(800, u"0.30"_s);
    expectPanel(u"0.300"_s, u"0.500"_s, u"0.800"_s);
    click("btn8");
    EXPECT_EQ(lastLine(), u"归零命令发送失败"_s) << "800 g is beyond the zero-setting range";
    expectPanel(u"0.300"_s, u"0.500"_s, u"0.800"_s);

    load(300, u"-0.20"_s);
    click("btn8");
    EXPECT_EQ(lastLine(), u"归零命令发送成功"_s);
    expectPanel(u"0.000"_s, u"0.000"_s, u"0.000"_s);

    ASSERT_EQ(sim->command("load 40000"), "ok load 40000");
    sim->advance(1000);
    EXPECT_TRUE(eventually([&] { return form->statusPanel(1)->text() == u"重量溢出"_s; }));
    click("btn9");
    EXPECT_EQ(lastLine(), u"去皮发送失败"_s) << "no tare above capacity";
}

TEST_F(WeighingCommandsEndToEnd, PresetTareUnitAndRateAndTheirRefusals) {
    typeAccessCode(u"MODE4826153"_s);
    click("btn1");
    sim->settle();
    EXPECT_TRUE(eventually([&] { return !child<QWidget>("Panel4")->isHidden() && stable(); }));
    load(1000, u"1.00"_s);

    struct Step {
        const char* control; // the entry field or list to set first, if any
        QString text;        // its text, or the list row as a number
        const char* button;
        QString line;
    } steps[] = {
        {"edt2", u"20"_s, "btn10", u"启动或停止预制去皮装置成功"_s},   // 20 divisions of 5 g
        {"edt2", u"7000"_s, "btn10", u"启动或停止预制去皮装置失败"_s}, // 35 kg, above capacity
        {"cbb5", u"1"_s, "btn4", u"设置计量单位成功"_s},               // 克
        {"cbb5", u"-1"_s, "btn4", u"设置计量单位失败"_s},              // no row
        {"etse1", u"5"_s, "btn6", u"设置测量结果发送频率成功"_s},
        {"etse1", u"101"_s, "btn6", u"设置测量结果发送频率失败"_s},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " " + step.text.toStdString());
        if (auto* list = child<QComboBox>(step.control))
            list->setCurrentIndex(step.text.toInt());
        else
            child<QLineEdit>(step.control)->setText(step.text);
        click(step.button);
        EXPECT_EQ(lastLine(), step.line);
    }
    // The preset tare of 100 g and the unit gram show in the next reports.
    sim->advance(500);
    EXPECT_TRUE(eventually([&] {
        return label("lbl6") == u"预制皮重:"_s && label("lbl5") == u"100公克"_s &&
               label("lbl3") == u"900公克"_s && label("lbl7") == u"1000公克"_s;
    })) << label("lbl6").toStdString()
        << " " << label("lbl3").toStdString() << " / " << label("lbl5").toStdString() << " / "
        << label("lbl7").toStdString();
}

} // namespace
