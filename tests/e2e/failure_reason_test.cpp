// End to end: a call the box leaves unanswered fails, and its line tells why
// when the pointer rests on it.
#include "app/MemoLineDetails.h"
#include "tests/e2e/tool_with_simulator.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using FailureReasonEndToEnd = kq3::testing::ToolWithSimulator;

TEST_F(FailureReasonEndToEnd, ASilentBoxsFailureLineTellsOfTheTimeOut) {
    form->findChild<QPushButton*>(u"btn1"_s)->click();
    ASSERT_EQ(lastLine(), u"串口打开成功"_s);
    EXPECT_EQ(sim->command("fault hang"), "ok fault hang");

    form->findChild<QPushButton*>(u"btn3"_s)->click();
    EXPECT_EQ(lastLine(), u"连接失败"_s);
    const int line = form->memo()->document()->blockCount() - 1;
    auto* details = form->memo()->findChild<kq3::MemoLineDetails*>();
    EXPECT_EQ(details->detailsOfLine(line), u"超时"_s);
    EXPECT_EQ(details->detailsOfLine(line - 1), QString());
}

} // namespace
