// End to end: the real window, the real library and a real simulator process
// published as COM1. A technician sets up a cleared box from the factory
// pages: factory mode and unlock, zero, full-weight and linearity learning,
// then checks a reference load, the temperature table and the seal record.
#include "app/MemoLineDetails.h"
#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "tests/e2e/tool_with_simulator.h"
#include "tests/support/sim_process.h"
#include "wegrix/include/wegrix.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using kq3::testing::eventually;

constexpr double kCapacityGrams = 30000; // the factory's capacity row 7
constexpr double kDivisionGrams = 5;     // and its division (precision row 5)

class FactoryLearningTest : public kq3::testing::ToolWithSimulator {
protected:
    FactoryLearningTest() : ToolWithSimulator(kq3::testing::SimClock::Manual) { memo()->clear(); }

    QPlainTextEdit* memo() { return form->memo(); }
    // Clicks the button and gives the line its handler wrote last.
    QString click(const char* name) {
        auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        button->click();
        return lastLine();
    }
    void showPage(const char* page) {
        auto* pages = form->findChild<QTabWidget*>(u"pgc1"_s);
        pages->setTabVisible(pages->indexOf(form->findChild<QWidget*>(QString::fromLatin1(page))),
                             true);
    }
    // The net weight the panel shows, in grams (the unit is kg).
    std::optional<double> shownGrams() {
        const QString text = form->findChild<QLabel*>(u"lbl3"_s)->text();
        static const QRegularExpression number(u"^-?[0-9]+(\\.[0-9]+)?"_s);
        const auto match = number.match(text);
        if (!match.hasMatch() || !text.endsWith(u"公斤"_s))
            return std::nullopt;
        return match.captured().toDouble() * 1000;
    }
    bool stableShown() { return form->statusPanel(0)->text() == u"重量稳定"_s; }
    // Puts the load on, lets the box come to rest and waits until the window
    // shows it stable near it; gives the weight it shows then.
    double settleAt(double grams) {
        sim->settleAt(grams);
        const bool settled = eventually([&] {
            const auto shown = shownGrams();
            return stableShown() && shown && std::fabs(*shown - grams) <= kCapacityGrams / 100;
        });
        EXPECT_TRUE(settled) << "never stable at " << grams << " g; shows "
                             << form->findChild<QLabel*>(u"lbl3"_s)->text().toStdString();
        return shownGrams().value_or(NAN);
    }
};

TEST_F(FactoryLearningTest, AClearedBoxLearnsFromTheFactoryPagesAndWeighsRight) {
    ASSERT_EQ(click("btn1"), u"串口打开成功"_s);
    showPage("ts4");
    showPage("ts3");
    // Gravity at this bench differs from the factory's, so the box's own
    // calibration is off by two divisions at 10 kg until it learns here.
    ASSERT_EQ(sim->command("gravity 9800000"), "ok gravity 9800000");

    // Learning is refused outside factory mode, and while locked; a refusal
    // leaves the learnt values as they were. (The stream's restart is the
    // last call of a learning command, so its result code tells nothing.)
    const long long zeroAd = sim->stateNumber("nonvolatile.zero_ad");
    const long long span = sim->stateNumber("nonvolatile.span");
    settleAt(0);
    EXPECT_EQ(click("btn12"), u"零重学习失败"_s);
    EXPECT_EQ(click("btn18"), u"进入工厂模式成功"_s);
    EXPECT_EQ(click("btn13"), u"满重学习失败"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.zero_ad"), zeroAd);
    EXPECT_EQ(sim->stateNumber("nonvolatile.span"), span);
    EXPECT_EQ(click("BitBtn2"), u"软件解保护成功"_s);
    EXPECT_EQ(sim->stateNumber("box.factory_mode"), 1);
    EXPECT_EQ(sim->stateNumber("box.soft_unlocked"), 1);

    click("btn21");
    const QString actualBefore = memo()->findChild<kq3::MemoLineDetails*>()->detailsOfLine(
        memo()->document()->blockCount() - 1);
    const QRegularExpression count(u"已变更 ([0-9]+) 次|未曾变更"_s);
    const auto countBefore = count.match(actualBefore);
    ASSERT_TRUE(countBefore.hasMatch()) << actualBefore.toStdString();
    const int changesBefore = countBefore.captured(1).toInt();

    EXPECT_EQ(click("btn23"), u"清空所有参数成功"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.capacity_row"), 7);

    const double before = settleAt(10000);
    EXPECT_GT(std::fabs(before - 10000), kDivisionGrams) << "the bench's gravity shows";

    // Zero with the platform empty; full weight while the reading wanders is refused.
    settleAt(0);
    EXPECT_EQ(click("btn12"), u"零重学习成功"_s);
    EXPECT_EQ(sim->stateNumber("box.rate"), 10) << "the stream runs again at rate 10";
    settleAt(kCapacityGrams);
    ASSERT_EQ(sim->command("noise 2000"), "ok noise 2000"); // a platform that never settles
    sim->advance(500);
    ASSERT_TRUE(eventually([&] { return !stableShown(); }));
    const long long spanBeforeRefusal = sim->stateNumber("nonvolatile.span");
    EXPECT_EQ(click("btn13"), u"满重学习失败"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.span"), spanBeforeRefusal);
    ASSERT_EQ(sim->command("noise 3"), "ok noise 3");

    settleAt(kCapacityGrams);
    EXPECT_EQ(click("btn13"), u"满重学习成功"_s);
    EXPECT_EQ(sim->stateNumber("box.rate"), 10);

    // Linearity needs half the capacity: a light load is refused.
    settleAt(0);
    settleAt(1000);
    EXPECT_EQ(click("btn27"), u"线性学习失败"_s);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_INVALID_DATA);
    settleAt(0);
    settleAt(kCapacityGrams / 2);
    EXPECT_EQ(click("btn27"), u"线性学习成功"_s);

    settleAt(0);
    const double reference = settleAt(10000);
    EXPECT_LE(std::fabs(reference - 10000), kDivisionGrams) << reference;

    // The temperature table comes as a report inside the read and precedes its line.
    const int linesBefore = memo()->document()->blockCount();
    EXPECT_EQ(click("btn25"), u"读取温度补偿成功"_s);
    const QStringList table = memo()->toPlainText().split(u'\n').mid(linesBefore, 18);
    ASSERT_EQ(table.size(), 18);
    EXPECT_EQ(table[2], u"学习点的个数:1"_s) << "zero and full weight learnt at one temperature";
    EXPECT_TRUE(table[3].startsWith(u"温度:20  当前温度零点AD:"_s)) << table[3].toStdString();

    // The actual seal counts clear, zero, full weight and linearity.
    EXPECT_EQ(click("btn21"), u"上传真实铅封成功"_s);
    const QString actual = memo()->findChild<kq3::MemoLineDetails*>()->detailsOfLine(
        memo()->document()->blockCount() - 1);
    EXPECT_EQ(actual, u"真实铅封：计量参数已变更 %1 次，最后一次变更于 %2"_s.arg(changesBefore + 4)
                          .arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
    EXPECT_EQ(click("btn19"), u"离开工厂模式成功"_s);
    EXPECT_EQ(click("btn20"), u"上传认证铅封成功"_s);
    const QString certified = memo()->findChild<kq3::MemoLineDetails*>()->detailsOfLine(
        memo()->document()->blockCount() - 1);
    EXPECT_EQ(certified.mid(4), actual.mid(4)) << "leaving factory mode certifies the box";
    EXPECT_EQ(sim->stateNumber("box.factory_mode"), 0);
}

TEST_F(FactoryLearningTest, SettingsOutOfRangeAreRefused) {
    ASSERT_EQ(click("btn1"), u"串口打开成功"_s);
    showPage("ts4");
    showPage("ts3");
    EXPECT_EQ(click("btn18"), u"进入工厂模式成功"_s);
    EXPECT_EQ(click("BitBtn2"), u"软件解保护成功"_s);

    auto* capacities = form->findChild<QComboBox*>(u"cbb3"_s);
    auto* precisions = form->findChild<QComboBox*>(u"cbb4"_s);
    capacities->setCurrentIndex(3);
    precisions->setCurrentIndex(4);
    EXPECT_EQ(click("btn14"), u"满量程选择成功"_s);
    EXPECT_EQ(click("btn15"), u"精度选择成功"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.capacity_row"), 3);
    EXPECT_EQ(sim->stateNumber("nonvolatile.precision_row"), 4);

    // Lists with nothing selected send -1, which no table of the box holds.
    capacities->setCurrentIndex(-1);
    EXPECT_EQ(click("btn14"), u"满量程选择失败"_s);
    precisions->setCurrentIndex(-1);
    EXPECT_EQ(click("btn15"), u"精度选择失败"_s);
    EXPECT_EQ(click("btnSetOpBoxCountryCode"), u"设置OP盒国别信息失败"_s);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_ILLEGAL_DATA);
    EXPECT_EQ(sim->stateNumber("nonvolatile.capacity_row"), 3);
    EXPECT_EQ(sim->stateNumber("nonvolatile.precision_row"), 4);

    // The settings in range reach the box.
    form->findChild<QComboBox*>(u"cbxWindLevel"_s)->setCurrentIndex(3);
    EXPECT_EQ(click("btnSetWindLevel"), u"设置抗风等级成功"_s);
    EXPECT_EQ(sim->stateNumber("nonvolatile.wind_level"), 3);
    EXPECT_EQ(click("btnGetOpBoxCountryCode"), u"读取OP盒国别信息成功"_s);
    EXPECT_TRUE(memo()->toPlainText().contains(u"读取OP盒国别成功:0\n读取OP盒国别信息成功"_s));
}

TEST_F(FactoryLearningTest, TheRepairTakesAShockIntoTheZeroAndLeavesTheBoxLocked) {
    ASSERT_EQ(click("btn1"), u"串口打开成功"_s);
    showPage("ts3"); // the other-settings page stays hidden: the repair opens factory mode itself
    settleAt(0);
    ASSERT_EQ(sim->command("shock 3000"), "ok shock 3000"); // the zero moves by 1 % of the span
    sim->settle();
    const bool shifted = eventually([&] {
        const auto shown = shownGrams();
        return stableShown() && shown && std::fabs(*shown - 300) <= 2 * kDivisionGrams;
    });
    ASSERT_TRUE(shifted) << form->findChild<QLabel*>(u"lbl3"_s)->text().toStdString();

    EXPECT_EQ(click("BitBtn4"), u"抗摔修复成功"_s);
    EXPECT_EQ(sim->stateNumber("box.factory_mode"), 0);
    EXPECT_EQ(sim->stateNumber("box.soft_unlocked"), 0);
    EXPECT_EQ(sim->stateNumber("box.rate"), 10);
    sim->settle();
    EXPECT_TRUE(eventually([&] {
        const auto shown = shownGrams();
        return stableShown() && shown && std::fabs(*shown) <= kDivisionGrams;
    })) << form->findChild<QLabel*>(u"lbl3"_s)->text().toStdString();

    // A load on the platform is more than any shock moves the zero: the box
    // refuses, and the bracket still leaves it locked and out of factory mode.
    settleAt(kCapacityGrams * 2 / 3);
    EXPECT_EQ(click("BitBtn4"), u"抗摔修复失败"_s);
    EXPECT_EQ(sim->stateNumber("box.factory_mode"), 0);
    EXPECT_EQ(sim->stateNumber("box.soft_unlocked"), 0);
}

} // namespace
