// A failure line of the log memo carries the library's reason for the failure
// as its tooltip; the line itself reads as before.
#include "support/main_window_fixture.h"

#include "app/MemoLineDetails.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

class FailureReasonsTest : public MainWindowTest {
protected:
    void click(const char* button) { child<QAbstractButton>(button)->click(); }
    QString detailsOfLine(int line) {
        return form->memo()->findChild<kq3::MemoLineDetails*>()->detailsOfLine(line);
    }
    // Runs `button` with `function` answering `result` and the library's last
    // result at `lastResult`; gives the one line written and its details.
    std::pair<QString, QString> run(const char* button, const char* function, std::int32_t result,
                                    std::int32_t lastResult) {
        wegrix_fake::reset();
        form->memo()->clear();
        wegrix_fake::setResult(function, result);
        wegrix_fake::setLastResult(lastResult);
        click(button);
        const QStringList lines = memoLines();
        EXPECT_EQ(lines.size(), 1);
        return {lines.value(0), detailsOfLine(0)};
    }
};

TEST_F(FailureReasonsTest, AFailureLineTellsTheReasonForItsResultCode) {
    start();
    const QString unlock = child<QAbstractButton>("BitBtn2")->text();
    const QString status = child<QAbstractButton>("BitBtn3")->text();
    const QString seal = child<QAbstractButton>("btn20")->text();
    const struct {
        const char* button;
        const char* function;
        std::int32_t result;
        std::int32_t lastResult;
        QString line;
        QString details;
    } cases[] = {
        {"btn1", "__Open", 0, -2, u"串口打开失败"_s, u"串口打开失败"_s},
        {"btn3", "__Connection", 0, 50004, u"连接失败"_s, u"超时"_s},
        {"btn3", "__Connection", 0, 6, u"连接失败"_s, u"非法数据"_s},
        {"btn3", "__Connection", 0, 99, u"连接失败"_s, u"99"_s},
        // No reason where the library reports none, nor on a success.
        {"btn3", "__Connection", 0, 0, u"连接失败"_s, QString()},
        {"btn3", "__Connection", 1, 50004, u"连接成功"_s, QString()},
        // Lines that end a button's caption with the result word.
        {"BitBtn2", "__UnlockSafe", 0, 50004, unlock + u"失败"_s, u"超时"_s},
        {"BitBtn2", "__UnlockSafe", 1, 50004, unlock + u"成功"_s, QString()},
        {"BitBtn3", "__GetOpBoxInfo", 0, 50007, status + u"失败"_s, u"数据写入异常"_s},
        {"btn20", "__Getleadinfo", 0, 1, seal + u"失败"_s, u"无效数据"_s},
        {"btnOpen", "__Open", 0, -2, u"USB打开失败"_s, u"串口打开失败"_s},
        {"btn7", "__Weight", 0, 50008, u"读取测量结果失败"_s, u"重试"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " last result " + std::to_string(c.lastResult));
        EXPECT_EQ(run(c.button, c.function, c.result, c.lastResult),
                  std::make_pair(c.line, c.details));
    }
}

TEST_F(FailureReasonsTest, TheLibrarysWordsFollowTheReasonOnALineOfTheirOwn) {
    start();
    const std::string denied = "permission denied: /dev/ttyUSB0 belongs to the group dialout, "
                               "and user tech is not in it; join it with `sudo usermod -aG "
                               "dialout $USER`, then log out and in again";
    for (const char* button : {"btn1", "btnOpen"}) {
        SCOPED_TRACE(button);
        wegrix_fake::reset();
        form->memo()->clear();
        wegrix_fake::setResult("__Open", 0);
        wegrix_fake::setLastResult(-2);
        wegrix_fake::setLastReason(denied);
        click(button);
        EXPECT_EQ(detailsOfLine(0), u"串口打开失败\n"_s + QString::fromStdString(denied));
        // The line itself is the one it always was.
        EXPECT_TRUE(memoLines().value(0).endsWith(u"打开失败"_s));
    }
}

TEST_F(FailureReasonsTest, TheReasonIsInTheLanguageOfTheTables) {
    writeLanguageFile(u"[ErrInfo Titles]\n9=no answer in time\n"_s);
    start();
    EXPECT_EQ(run("btn3", "__Connection", 0, 50004).second, u"no answer in time"_s);
}

} // namespace
