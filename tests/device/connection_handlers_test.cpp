// The connection and protocol handlers against the recording fake: their calls,
// their result lines, and how a typed text that is not a number ends them.
#include "support/main_window_fixture.h"

#include "device/HandlerGuard.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using wegrix_fake::Call;

namespace {

class ConnectionTest : public MainWindowTest {
protected:
    // Calls start() before resetting the fake, so each test sees only the calls its own clicks
    // record. The error-box hook is replaced with one that appends "title|text" to errorBoxes
    // instead of showing a dialog.
    ConnectionTest() {
        start();
        wegrix_fake::reset();
        kq3::setErrorBox([this](const QString& title, const QString& text) {
            errorBoxes.append(title + u'|' + text);
        });
    }
    // The hook captures this, so it is cleared here; otherwise it would outlive the fixture it
    // writes into.
    ~ConnectionTest() override { kq3::setErrorBox({}); }

    void click(const char* button) { child<QAbstractButton>(button)->click(); }
    // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so
    // the signal is emitted by hand to run the handler that listens for it.
    void pickProtocol(int index) {
        auto* list = child<QComboBox>("ComboBox1");
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    // One entry per error box, in the order they were raised, as title and text joined by '|'.
    QStringList errorBoxes;
};

// Each case scripts one function's return value and checks both the fake's recorded calls and the
// lines written to the memo. A failed call may write no line at all (btn5, btn26 at 1 or 2). A
// successful BitBtn5 also calls __SwitchProtocol with "1".
TEST_F(ConnectionTest, EachHandlerWritesTheLineOfItsResult) {
    const std::string pw = "480913";
    struct Case {
        const char* button;
        const char* function; // whose result is scripted
        std::int32_t result;
        std::vector<Call> calls;
        QStringList lines;
    } cases[] = {
        {"btn1", "__Open", 1, {{"__Open", {"COM1", "9600"}}}, {u"串口打开成功"_s}},
        {"btn1", "__Open", 0, {{"__Open", {"COM1", "9600"}}}, {u"串口打开失败"_s}},
        {"btn2", "__Close", 1, {{"__Close", {}}}, {u"串口关闭成功"_s}},
        {"btn2", "__Close", 0, {{"__Close", {}}}, {u"串口关闭失败"_s}},
        {"btn3", "__Connection", 1, {{"__Connection", {pw}}}, {u"连接成功"_s}},
        {"btn3", "__Connection", 0, {{"__Connection", {pw}}}, {u"连接失败"_s}},
        {"btn5", "__Disconnection", 0, {{"__Disconnection", {pw}}}, {}},
        {"btnOpen",
         "__Open",
         1,
         {{"__SetCommMode", {"4"}}, {"__SetUsbDeviceStr", {""}}, {"__Open", {"COM1", "9600"}}},
         {u"USB打开成功"_s}},
        {"btnOpen",
         "__Open",
         0,
         {{"__SetCommMode", {"4"}}, {"__SetUsbDeviceStr", {""}}, {"__Open", {"COM1", "9600"}}},
         {u"USB打开失败"_s}},
        {"Button2", "__Close", 1, {{"__Close", {}}}, {u"USB关闭成功"_s}},
        {"Button2", "__Close", 0, {{"__Close", {}}}, {u"USB关闭失败"_s}},
        {"BitBtn5",
         "__ChangeProtocol",
         1,
         {{"__ChangeProtocol", {"1"}}, {"__SwitchProtocol", {"1"}}},
         {u"设置协议成功"_s}},
        {"BitBtn5", "__ChangeProtocol", 0, {{"__ChangeProtocol", {"1"}}}, {u"设置协议失败"_s}},
        {"btn26", "__SwitchProtocol", 0, {{"__SwitchProtocol", {"1"}}}, {u"保存成功！"_s}},
        {"btn26", "__SwitchProtocol", 1, {{"__SwitchProtocol", {"1"}}}, {}},
        {"btn26", "__SwitchProtocol", 2, {{"__SwitchProtocol", {"1"}}}, {}},
        {"btn28", "__SwitchProtocol", 0, {{"__SwitchProtocol", {"2"}}}, {u"还原成功！"_s}},
        {"btn28", "__SwitchProtocol", -1, {{"__SwitchProtocol", {"2"}}}, {}},
        {"btn29", "__IdentifyHard", 0, {{"__IdentifyHard", {}}}, {u"设置成功！"_s}},
        {"btn29", "__IdentifyHard", 50004, {{"__IdentifyHard", {}}}, {}},
    };
    // The fake and the memo are reset for every case, so calls() and memoLines() hold only what
    // this click produced.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.function + "=" + std::to_string(c.result));
        wegrix_fake::reset();
        child<QPlainTextEdit>("mmo1")->clear();
        wegrix_fake::setResult(c.function, c.result);
        click(c.button);
        EXPECT_EQ(wegrix_fake::calls(), c.calls);
        EXPECT_EQ(memoLines(), c.lines);
    }
    // No case raises an error box, whatever its result.
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// Index 3 of cbb2 goes out as "56700". " 115200" goes out as "115200", so the baud passes through
// a number conversion, while the port text, even host:port, is sent unchanged.
TEST_F(ConnectionTest, PortAndBaudAreTakenAsTheyStand) {
    child<QComboBox>("cbb1")->setEditText(u"COM12"_s);
    child<QComboBox>("cbb2")->setCurrentIndex(3);
    click("btn1");
    child<QComboBox>("cbb1")->setEditText(u"127.0.0.1:4000"_s);
    child<QComboBox>("cbb2")->setEditText(u" 115200"_s);
    click("btn1");
    EXPECT_EQ(wegrix_fake::calls(), (std::vector<Call>{{"__Open", {"COM12", "56700"}},
                                                       {"__Open", {"127.0.0.1:4000", "115200"}}}));
}

// "fast" raises one error box per click. btn1 records no call. btnOpen records its two setup calls
// before the conversion fails, and nothing is written to the memo.
TEST_F(ConnectionTest, ABaudThatIsNotANumberStopsBeforeOpening) {
    child<QComboBox>("cbb2")->setEditText(u"fast"_s);
    click("btn1");
    EXPECT_TRUE(wegrix_fake::calls().empty());
    click("btnOpen");
    // The mode and the USB device were set before the conversion and stay set.
    EXPECT_EQ(wegrix_fake::callNames(),
              (std::vector<std::string>{"__SetCommMode", "__SetUsbDeviceStr"}));
    EXPECT_TRUE(memoLines().isEmpty());
    const QString box = u"KQ3 V1.020|'fast' is not a valid integer value."_s;
    EXPECT_EQ(errorBoxes, (QStringList{box, box}));
}

// Index 2 goes out as "3". Once typed text names no item, "0" is sent.
TEST_F(ConnectionTest, TypedProtocolTextThatNamesNoItemSendsZero) {
    auto* list = child<QComboBox>("ComboBox1");
    list->setCurrentIndex(2);
    click("BitBtn5");
    list->setEditText(u"协议"_s);
    click("BitBtn5");
    const auto changes = wegrix_fake::callsTo("__ChangeProtocol");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].args, (std::vector<std::string>{"3"}));
    EXPECT_EQ(changes[1].args, (std::vector<std::string>{"0"}));
}

// Picking item 2 first each time makes every pick a real switch. Items 0 and 1 show pnl5 and hide
// Panel4, and item 2 does the reverse. None of this talks to the device.
TEST_F(ConnectionTest, PickingAProtocolSwitchesTheWeightPanelsAtOnce) {
    auto* digital = child<QWidget>("Panel4");
    auto* text = child<QWidget>("pnl5");
    for (int item : {0, 1}) {
        pickProtocol(2);
        pickProtocol(item);
        EXPECT_FALSE(text->isHidden()) << item;
        EXPECT_TRUE(digital->isHidden()) << item;
    }
    pickProtocol(2);
    EXPECT_TRUE(text->isHidden());
    EXPECT_FALSE(digital->isHidden());
    EXPECT_TRUE(wegrix_fake::calls().empty());
}

// By default, Return in an editable combo inserts the typed text as an item. Here the list keeps
// its 9 items while the current text stays COM12.
TEST_F(ConnectionTest, TypedPortIsNotAddedAsAnItem) {
    auto* port = child<QComboBox>("cbb1");
    port->setFocus();
    port->setEditText(u"COM12"_s);
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(port->count(), 9);
    EXPECT_EQ(port->currentText(), u"COM12"_s);
}

} // namespace
