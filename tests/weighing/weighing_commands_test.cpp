// The weighing commands against the recording fake: their calls, their result
// lines, the typed values that stop them, and the tare gate of the text panel.
#include "support/main_window_fixture.h"

#include "device/HandlerGuard.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;
using wegrix_fake::Call;

namespace {

// Starts the main window, then clears the fake's call record and collects error boxes, so each
// test sees only the calls and messages its own clicks cause.
class WeighingCommandsTest : public MainWindowTest {
protected:
    WeighingCommandsTest() {
        start();
        // Boxes posted during start-up are closed first, so they cannot hold up the first click of
        // a test.
        runPostedEventsClosingBoxes();
        // This saved copy lets the tare-gate test keep feeding text reports through the callback
        // after the reset.
        textWeightReport = wegrix_fake::callbacks().textWeight; // reset() forgets it
        wegrix_fake::reset();
        // Errors are collected as 'title|text' strings; the destructor hands an empty handler
        // back.
        kq3::setErrorBox([this](const QString& title, const QString& text) {
            errorBoxes.append(title + u'|' + text);
        });
    }
    ~WeighingCommandsTest() override { kq3::setErrorBox({}); }

    void click(const char* button) { child<QAbstractButton>(button)->click(); }

    // Clicks `button`; the message box it opens is closed with OK and its
    // title and text are given.
    std::optional<QString> clickClosingBox(const char* button) {
        std::optional<QString> shown;
        // A zero-interval single-shot timer runs inside the event loop of the modal box that
        // click() opens. It finds the box as the active modal widget and presses OK.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->windowTitle() + u'|' + box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        // The timer is started before the click because a modal box keeps click() from returning
        // until the box is closed.
        closer.start(0);
        click(button);
        // If no box opened, the timer fires here instead and shown stays empty, which callers
        // treat as no box.
        QCoreApplication::processEvents();
        return shown;
    }

    QStringList errorBoxes;
    WgTextWeightReport textWeightReport = nullptr;
};

// For each button and scripted result, exactly one call is recorded with the expected arguments,
// and the memo gets the matching success or failure line. btndeTare and btnClear write no line
// either way.
TEST_F(WeighingCommandsTest, EachHandlerCallsOnceAndWritesTheLineOfItsResult) {
    const std::string pw = "480913";
    struct Case {
        const char* button;
        const char* function; // whose result is scripted; null for a text-returning call
        std::int32_t result;
        std::vector<Call> calls;
        QStringList lines;
    } cases[] = {
        {"btn6", "__Frequency", 1, {{"__Frequency", {"10", pw}}}, {u"设置测量结果发送频率成功"_s}},
        {"btn6", "__Frequency", 0, {{"__Frequency", {"10", pw}}}, {u"设置测量结果发送频率失败"_s}},
        {"btn7", "__Weight", 1, {{"__Weight", {pw}}}, {u"..."_s}},
        {"btn7", "__Weight", 0, {{"__Weight", {pw}}}, {u"读取测量结果失败"_s}},
        {"btn8", "__Zero", 1, {{"__Zero", {pw}}}, {u"归零命令发送成功"_s}},
        {"btn8", "__Zero", 0, {{"__Zero", {pw}}}, {u"归零命令发送失败"_s}},
        {"btn9", "__Tare", 1, {{"__Tare", {pw}}}, {u"去皮发送成功"_s}},
        {"btn9", "__Tare", 0, {{"__Tare", {pw}}}, {u"去皮发送失败"_s}},
        {"btn10", "__Taref", 1, {{"__Taref", {"0", pw}}}, {u"启动或停止预制去皮装置成功"_s}},
        {"btn10", "__Taref", 0, {{"__Taref", {"0", pw}}}, {u"启动或停止预制去皮装置失败"_s}},
        {"btn4", "__SetUnitValue", 1, {{"__SetUnitValue", {"0", pw}}}, {u"设置计量单位成功"_s}},
        {"btn4", "__SetUnitValue", 0, {{"__SetUnitValue", {"0", pw}}}, {u"设置计量单位失败"_s}},
        {"btndeTare", "__udeTare", 1, {{"__udeTare", {}}}, {}},
        {"btndeTare", "__udeTare", 0, {{"__udeTare", {}}}, {}},
        {"btnClear", "__uCleart", 1, {{"__uCleart", {}}}, {}},
        {"btnClear", "__uCleart", 0, {{"__uCleart", {}}}, {}},
        {"btn31", nullptr, 0, {{"__udeWeight", {}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + (c.function ? c.function : "text") + "=" +
                     std::to_string(c.result));
        // Each case starts from an empty call record and memo, with the __udeWeight text set
        // again.
        wegrix_fake::reset();
        wegrix_fake::setText("__udeWeight", "+0001.500kg");
        child<QPlainTextEdit>("mmo1")->clear();
        if (c.function)
            wegrix_fake::setResult(c.function, c.result);
        // No case may open a message box, whether the call succeeds or fails.
        EXPECT_EQ(clickClosingBox(c.button), std::nullopt);
        EXPECT_EQ(wegrix_fake::calls(), c.calls);
        EXPECT_EQ(memoLines(), c.lines);
    }
    // Nor may any case send anything through the error handler.
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// Typed text reaches the fake as read: ' -3 ' arrives as -3 after trimming, '$10' is read as
// hexadecimal and sent as 16, and combo index 6 is sent as 6.
TEST_F(WeighingCommandsTest, TypedValuesAndTheUnitPassThroughUnchanged) {
    child<QLineEdit>("etse1")->setText(u"0"_s);
    click("btn6");
    child<QLineEdit>("etse1")->setText(u" -3 "_s);
    click("btn6");
    child<QLineEdit>("edt2")->setText(u"$10"_s);
    click("btn10");
    child<QComboBox>("cbb5")->setCurrentIndex(6); // 磅
    click("btn4");
    EXPECT_EQ(wegrix_fake::calls(), (std::vector<Call>{{"__Frequency", {"0", "480913"}},
                                                       {"__Frequency", {"-3", "480913"}},
                                                       {"__Taref", {"16", "480913"}},
                                                       {"__SetUnitValue", {"6", "480913"}}}));
}

// Text that is not a whole number, such as fast or 1.5, raises one error box each, and no call or
// memo line follows.
TEST_F(WeighingCommandsTest, AValueThatIsNotAWholeNumberStopsBeforeTheCall) {
    child<QLineEdit>("etse1")->setText(u"fast"_s);
    click("btn6");
    child<QLineEdit>("edt2")->setText(u"1.5"_s);
    click("btn10");
    EXPECT_TRUE(wegrix_fake::calls().empty());
    EXPECT_TRUE(memoLines().isEmpty());
    EXPECT_EQ(errorBoxes, (QStringList{u"KQ3 V1.020|'fast' is not a valid integer value."_s,
                                       u"KQ3 V1.020|'1.5' is not a valid integer value."_s}));
}

// The box shows the returned text verbatim; when the fake returns no text, the box text is empty.
TEST_F(WeighingCommandsTest, TakeWeightOfTheDigitalPanelShowsTheTextInABox) {
    wegrix_fake::setText("__GetWeightPB", "N  +0001.500kg");
    EXPECT_EQ(clickClosingBox("btn30"), u"KQ3 V1.020|N  +0001.500kg"_s);
    wegrix_fake::setText("__GetWeightPB", std::nullopt);
    EXPECT_EQ(clickClosingBox("btn30"), u"KQ3 V1.020|"_s);
    EXPECT_EQ(wegrix_fake::callNames(),
              (std::vector<std::string>{"__GetWeightPB", "__GetWeightPB"}));
    EXPECT_TRUE(memoLines().isEmpty());
}

// Tare is allowed or refused by the last text report. A report without indicator 0x20 leaves the
// earlier decision unchanged, and btndeTare calls __udeTare only while tare is allowed.
TEST_F(WeighingCommandsTest, TheTextPanelsTareFollowsTheLastTextReport) {
    ASSERT_NE(textWeightReport, nullptr);
    const auto report = [this](const char* state, const char* value, int indicators) {
        textWeightReport(state, "", value, "kg", indicators);
    };
    struct Step {
        const char* state;
        const char* value;
        int indicators;
        bool tares;
    } steps[] = {
        {"U", "+1.500", 0x20, false}, // tare on, unstable, a load: refused
        {"S", "+1.500", 0x00, false}, // tare off: no change
        {"S", "+1.500", 0x20, true},  // tare on and stable
        {"U", "+1.500", 0x00, true},  // tare off: no change
        {"U", "-0.500", 0x20, true},  // tare on, unstable, nothing above zero
        {"U", "1,5", 0x20, false},    // a value that is not a number
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.state) + " " + step.value);
        report(step.state, step.value, step.indicators);
        // The reset comes after the report, so the record holds only what the click caused.
        wegrix_fake::reset();
        click("btndeTare");
        EXPECT_EQ(wegrix_fake::callNames(),
                  step.tares ? std::vector<std::string>{"__udeTare"} : std::vector<std::string>{});
    }
    EXPECT_TRUE(memoLines().isEmpty());
}

} // namespace
