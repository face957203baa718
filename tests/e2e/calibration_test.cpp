// End to end: the real window, the real library and a real simulator process.
// A technician calibrates the scale for the city it will weigh in, and
// corrects its gravity with a reference weight; afterwards the box is locked
// and out of factory mode.
#include "app/RadioGroup.h"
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
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using kq3::testing::eventually;

// The gravity the simulator gives a city, from its reply "ok city CODE gravity MICRO".
long long replyGravity(const std::string& reply) {
    const auto at = reply.rfind(' ');
    return std::stoll(reply.substr(at + 1));
}

class CalibrationEndToEnd : public kq3::testing::ToolWithSimulator {
protected:
    CalibrationEndToEnd() : ToolWithSimulator(kq3::testing::SimClock::Manual) {}
    // Lets the box come to rest and waits for a stable weight report whose
    // weight AD value is `expected` within `tolerance` counts.
    bool settlesAt(double expected, double tolerance = 2) {
        sim->settle();
        return eventually([&] {
            return form->statusPanel(0)->text() == u"重量稳定"_s &&
                   std::abs(form->lastStableWeightAd() - expected) <= tolerance;
        });
    }
    void expectLockedAndOutOfFactoryMode() {
        EXPECT_EQ(sim->stateNumber("box.factory_mode"), 0);
        EXPECT_EQ(sim->stateNumber("box.soft_unlocked"), 0);
        EXPECT_EQ(sim->stateNumber("box.rate"), 10);
    }
};

TEST_F(CalibrationEndToEnd, AUsageCityScalesTheWeightByTheRatioOfTheGravities) {
    // The factory calibrated the box in the city of row 0, where it stands.
    const long long usageGravity = replyGravity(sim->command("city 5"));
    const long long calibrationGravity = replyGravity(sim->command("city 0"));
    ASSERT_NE(calibrationGravity, usageGravity);

    child<QPushButton>("btn1")->click();
    ASSERT_EQ(sim->command("load 24000"), "ok load 24000");
    ASSERT_TRUE(settlesAt(24000)) << form->lastStableWeightAd();
    const double before = form->lastStableWeightAd();

    child<QComboBox>("syCityValue")->setCurrentIndex(5);
    child<QPushButton>("btn11")->click();
    EXPECT_EQ(lastLine(), u"校准成功"_s);
    expectLockedAndOutOfFactoryMode();
    EXPECT_EQ(sim->stateNumber("nonvolatile.usage_city"), 5);
    EXPECT_EQ(sim->stateNumber("nonvolatile.calibration_city"), 0);

    // The box stands in city 0 but now weighs for city 5, where the same
    // mass pulls harder: it divides the pull by city 5's gravity.
    const double expected = before * double(calibrationGravity) / double(usageGravity);
    EXPECT_GT(std::abs(expected - before), 20);
    EXPECT_TRUE(settlesAt(expected)) << form->lastStableWeightAd() << " expected " << expected;
    EXPECT_TRUE(child<QPushButton>("btn11")->isEnabled());
}

TEST_F(CalibrationEndToEnd, TheReferenceWeightCorrectsTheGravityUntilItReadsExactly) {
    // The box was calibrated for city 0 but stands where gravity is 9.81 m/s².
    const long long boxGravity = replyGravity(sim->command("city 0"));
    ASSERT_EQ(sim->command("gravity 9810000"), "ok gravity 9810000");
    child<QPushButton>("btn1")->click();
    ASSERT_EQ(sim->command("load 10000"), "ok load 10000");
    const double misread = 10000.0 * 9810000 / double(boxGravity);
    ASSERT_TRUE(settlesAt(misread)) << form->lastStableWeightAd() << " expected " << misread;
    ASSERT_GT(misread - 10000, 20);

    child<QLineEdit>("etJZWeight")->setText(u"10000"_s);
    child<QPushButton>("btnJZ")->click();
    const QStringList lines = form->memo()->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{u"读取OP盒状态成功"_s, u"重力加速度修正成功"_s}));
    expectLockedAndOutOfFactoryMode();
    const long long corrected = sim->stateNumber("nonvolatile.usage_gravity");
    EXPECT_NEAR(corrected, 9810000, 1000);

    EXPECT_TRUE(settlesAt(10000, 1)) << form->lastStableWeightAd();
    EXPECT_TRUE(eventually([&] { return child<QLabel>("lbl3")->text().startsWith(u"10.000"_s); }))
        << child<QLabel>("lbl3")->text().toStdString();
}

TEST_F(CalibrationEndToEnd, ACorrectionAfterACalibrationElsewhereKeepsTheReferenceRight) {
    // Calibrated with both sites in Beijing (row 1), which changes nothing
    // the box weighs by; it stands in Harbin and reads heavy there.
    const long long factoryGravity = replyGravity(sim->command("city 0"));
    const long long harbin = replyGravity(sim->command("city 5"));
    child<QPushButton>("btn1")->click();
    ASSERT_EQ(sim->command("load 10000"), "ok load 10000");
    child<RadioGroup>("rg1")->button(0)->click();
    child<QComboBox>("jzCityValue")->setCurrentIndex(1);
    child<QPushButton>("btn11")->click();
    ASSERT_EQ(lastLine(), u"校准成功"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.calibration_city"), 1);
    const double misread = 10000.0 * double(harbin) / double(factoryGravity);
    ASSERT_GT(misread - 10000, 10);
    ASSERT_TRUE(settlesAt(misread)) << form->lastStableWeightAd() << " expected " << misread;

    child<QLineEdit>("etJZWeight")->setText(u"10000"_s);
    child<QPushButton>("btnJZ")->click();
    EXPECT_EQ(lastLine(), u"重力加速度修正成功"_s);
    expectLockedAndOutOfFactoryMode();
    EXPECT_TRUE(settlesAt(10000, 2)) << form->lastStableWeightAd();
    EXPECT_TRUE(eventually([&] { return child<QLabel>("lbl3")->text().startsWith(u"10.000"_s); }))
        << child<QLabel>("lbl3")->text().toStdString();
}

TEST_F(CalibrationEndToEnd, TheBoxsRefusalIsBelieved) {
    child<QPushButton>("btn1")->click();
    child<QAbstractButton>("jzsd")->click();
    child<QLineEdit>("jzsdvalue")->setText(u"9.95"_s);
    child<QPushButton>("btn11")->click();
    EXPECT_EQ(lastLine(), u"校准失败"_s); // outside 9.7..9.9 m/s²
    expectLockedAndOutOfFactoryMode();

    // With the other-settings page shown the technician unlocks; here nobody did.
    auto* pages = child<QTabWidget>("pgc1");
    pages->setTabVisible(pages->indexOf(child<QWidget>("ts4")), true);
    child<QLineEdit>("jzsdvalue")->setText(u"9.8"_s);
    child<QPushButton>("btn11")->click();
    EXPECT_EQ(lastLine(), u"校准失败"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.calibration_city"), 0);
    EXPECT_EQ(sim->stateNumber("nonvolatile.calibration_gravity"),
              sim->stateNumber("nonvolatile.usage_gravity"));
}

} // namespace
