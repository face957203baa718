// End to end: a verification run through the real window, fed by the real
// library from a real simulator process. The test is the technician: it
// answers each prompt by putting the load asked for on the simulator's
// platform and waits for the runner to take the reading.
#include "app/Unit1.h"
#include "rules/VerificationRunner.h"
#include "tests/e2e/tool_with_simulator.h"
#include "verification/VerificationWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace kq3::verification;

namespace {

using kq3::testing::eventually;

class VerificationEndToEnd : public kq3::testing::ToolWithSimulator {
protected:
    // Opens the link, reads the box's status (its capacity and precision
    // rows) and opens the verification window from the operation page.
    void openWindow() {
        child<QPushButton>("btn1")->click();
        ASSERT_TRUE(eventually([&] { return child<QLabel>("lbl3")->text().endsWith(u"公斤"_s); }));
        child<QPushButton>("BitBtn3")->click();
        ASSERT_EQ(lastLine(), u"读取OP盒状态成功"_s);
        auto* action = form->findChild<QAction*>(u"actVerification"_s);
        ASSERT_NE(action, nullptr);
        action->trigger();
        window = form->findChild<VerificationWindow*>();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
    }
    template <class Widget> Widget* control(const char* name) {
        return window->findChild<Widget*>(QString::fromLatin1(name));
    }
    // 0, 15 and 30 kg up and down, two loadings at 15 kg: nine steps.
    void shortPlan() {
        control<QLineEdit>("edtLoads")->setText(u"0, 15, 30"_s);
        control<QCheckBox>("chkUpAndDown")->setChecked(true);
        control<QLineEdit>("edtRepeatLoad")->setText(u"15"_s);
        control<QSpinBox>("spnRepeatCount")->setValue(2);
    }
    // Answers prompts until the run ends or `points` readings are taken;
    // `offset` adds grams to what goes on the platform.
    void answer(std::size_t points = SIZE_MAX,
                const std::function<double(const Step&)>& offset = {}) {
        while (window->running() && window->runner()->results().points.size() < points) {
            const auto step = window->runner()->currentStep();
            if (!step) { // the last reading is taken; the next report finishes
                ASSERT_TRUE(eventually([&] { return !window->running(); }));
                break;
            }
            const std::size_t index = window->runner()->stepIndex();
            const double load = step->kind == StepKind::Unload ? 0 : step->nominalGrams;
            sim->settleAt(load + (offset ? offset(*step) : 0));
            ASSERT_TRUE(eventually([&] {
                return !window->running() || window->runner()->stepIndex() != index;
            })) << window->prompt().toStdString();
        }
    }
    int tableRows() { return control<QTableWidget>("tblPoints")->rowCount(); }
    void grab(const QString& name) {
        if (const QByteArray folder = qgetenv("KQ3_GRAB_DIR"); !folder.isEmpty())
            window->grab().save(QString::fromLocal8Bit(folder) + u'/' + name);
    }

    VerificationWindow* window = nullptr;
};

TEST_F(VerificationEndToEnd, ALearntBoxPassesWithEveryPromptAnswered) {
    openWindow();
    EXPECT_TRUE(control<QCheckBox>("chkBoxRows")->isChecked()) << "the box's own rows";
    shortPlan();
    ASSERT_TRUE(window->start());
    EXPECT_EQ(window->prompt(), u"请把秤台上的东西全部拿走"_s) << "the first load is zero";
    answer(1);
    EXPECT_EQ(window->prompt(), u"请把 15.000 kg 放上秤台"_s) << "e = 5 g: three decimals";
    answer();

    ASSERT_FALSE(window->running());
    const Results& results = window->runner()->results();
    ASSERT_EQ(results.points.size(), 7u);
    EXPECT_EQ(results.verdict(window->runner()->plan()), Verdict::Passed);
    for (const PointResult& point : results.points)
        EXPECT_TRUE(point.passed()) << point.step.nominalGrams << " g read " << point.readingGrams;
    EXPECT_EQ(tableRows(), 7);
    auto* table = control<QTableWidget>("tblPoints");
    EXPECT_EQ(table->item(2, 1)->text(), u"30.000"_s);
    EXPECT_EQ(table->item(2, 4)->text(), u"7.5"_s) << "1.5 e at 30 kg, e = 5 g";
    EXPECT_EQ(table->item(2, 5)->text(), u"合格"_s);
    EXPECT_EQ(window->prompt(), u"检定合格"_s);
    EXPECT_TRUE(control<QPushButton>("btnSave")->isEnabled());
    grab(u"verification_pass.png"_s);

    // The report: the PDF and the CSV beside it.
    const QString pdf = dir.filePath(u"report.pdf"_s);
    QString problem;
    ASSERT_TRUE(window->saveReport(pdf, &problem)) << problem.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    QFile csv(dir.filePath(u"report.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 8) << "a header and seven points";
    EXPECT_TRUE(control<QLabel>("lblSaved")->text().startsWith(u"报告已保存"_s));
}

TEST_F(VerificationEndToEnd, ABoxCalibratedAtAnotherGravityFailsUnderLoad) {
    // The box was calibrated in city 0 (about 9.789 m/s²) but weighs where
    // gravity is 9.77 m/s²: it reads about 0.2 % light, 29 g at 15 kg against
    // 7.5 g allowed. (Heavy, the top load would overflow the box.)
    ASSERT_EQ(sim->command("gravity 9770000"), "ok gravity 9770000");
    openWindow();
    shortPlan();
    ASSERT_TRUE(window->start());
    answer();

    ASSERT_FALSE(window->running());
    const Results& results = window->runner()->results();
    ASSERT_EQ(results.points.size(), 7u);
    EXPECT_EQ(results.verdict(window->runner()->plan()), Verdict::Failed);
    for (const PointResult& point : results.points) {
        EXPECT_EQ(point.passed(), point.step.nominalGrams == 0)
            << point.step.nominalGrams << " g read " << point.readingGrams;
        if (point.step.nominalGrams > 0) {
            EXPECT_LT(point.errorGrams, 0) << "light";
        }
    }
    EXPECT_EQ(window->prompt(), u"检定不合格"_s);
    grab(u"verification_fail.png"_s);
}

TEST_F(VerificationEndToEnd, AWrongTestWeightIsNamedAndTheStepWaitsForTheRightOne) {
    openWindow();
    shortPlan();
    ASSERT_TRUE(window->start());
    answer(1);
    const std::size_t index = window->runner()->stepIndex();
    sim->settleAt(10000); // 10 kg where 15 kg was asked for
    ASSERT_TRUE(eventually([&] {
        return control<QLabel>("lblNotice")->text() ==
               u"秤台上是 10.000 kg，不是 15.000 kg：请换上正确的砝码"_s;
    })) << control<QLabel>("lblNotice")->text().toStdString();
    EXPECT_EQ(window->runner()->stepIndex(), index);
    answer(2);
    EXPECT_EQ(window->runner()->results().points.size(), 2u);
    EXPECT_TRUE(control<QLabel>("lblNotice")->text().isEmpty());
}

TEST_F(VerificationEndToEnd, CancelMidRunKeepsThePointsAndTheirReport) {
    openWindow();
    shortPlan();
    ASSERT_TRUE(window->start());
    answer(2);
    ASSERT_TRUE(window->running());
    control<QPushButton>("btnCancel")->click();

    EXPECT_FALSE(window->running());
    const Results& results = window->runner()->results();
    EXPECT_EQ(results.points.size(), 2u);
    EXPECT_EQ(results.verdict(window->runner()->plan()), Verdict::Incomplete);
    EXPECT_EQ(results.endReason, "已取消");
    EXPECT_EQ(window->prompt(), u"检定未完成：已取消"_s);
    EXPECT_EQ(tableRows(), 2);
    EXPECT_TRUE(control<QPushButton>("btnStart")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("btnCancel")->isEnabled());

    // A report that cannot be written says so; the points are still there to save.
    const QString nowhere = dir.filePath(u"no such folder/report.pdf"_s);
    QString problem;
    EXPECT_FALSE(window->saveReport(nowhere, &problem));
    EXPECT_TRUE(problem.startsWith(u"无法写入 "_s)) << problem.toStdString();
    EXPECT_EQ(control<QLabel>("lblSaved")->text(), problem);
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(window->saveReport(dir.filePath(u"cancelled.pdf"_s), &problem))
        << problem.toStdString();
    QFile csv(dir.filePath(u"cancelled.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 3) << "a header and the two points";
}

TEST_F(VerificationEndToEnd, ALostLinkEndsTheRunWithItsReason) {
    openWindow();
    shortPlan();
    ASSERT_TRUE(window->start());
    answer(1);
    ASSERT_EQ(sim->command("fault disconnect"), "ok fault disconnect");
    ASSERT_TRUE(eventually([&] { return !window->running(); }));
    EXPECT_EQ(window->runner()->results().endReason, "与OP盒的连接已断开");
    EXPECT_EQ(window->runner()->results().points.size(), 1u);
    EXPECT_EQ(tableRows(), 1);
}

// In pounds the box shows steps of 0.02 lb (9.07 g) where e is 5 g: no
// reading could be judged to half an e, so the run ends at the first report.
TEST_F(VerificationEndToEnd, ABoxWeighingInAUnitCoarserThanEEndsTheRun) {
    openWindow();
    child<QComboBox>("cbb5")->setCurrentIndex(6); // lb
    child<QPushButton>("btn4")->click();
    ASSERT_EQ(lastLine(), u"设置计量单位成功"_s);
    shortPlan();
    ASSERT_TRUE(window->start());
    ASSERT_TRUE(eventually([&] { return !window->running(); }));
    EXPECT_EQ(window->runner()->results().endReason,
              "OP盒所用单位的示值间隔 9.07 g 大于检定分度值 e = 5 g，读数无法判定："
              "请先把主单位设为 kg 或 g");
    EXPECT_TRUE(window->runner()->results().points.empty());
}

TEST_F(VerificationEndToEnd, AnInvalidPlanIsRefusedWithTheReason) {
    openWindow();
    control<QLineEdit>("edtLoads")->setText(u"0, 20, 10"_s);
    EXPECT_FALSE(window->start());
    EXPECT_FALSE(window->running());
    EXPECT_TRUE(control<QLabel>("lblNotice")->text().startsWith(u"检定计划有误："_s))
        << control<QLabel>("lblNotice")->text().toStdString();
}

} // namespace
