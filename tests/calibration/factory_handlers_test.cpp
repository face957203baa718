// The factory learning and settings handlers against the recording fake: their
// calls in order, their result lines, the paused stream around learning, the
// values they read from their controls, and the seal record on its line.
#include "support/main_window_fixture.h"

#include "app/MemoLineDetails.h"
#include "device/HandlerGuard.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolTip>

using namespace Qt::StringLiterals;
using wegrix_fake::Call;

namespace {

// The password each handler is expected to pass as its last argument; every expected Call in this
// file ends with it.
const std::string kPw = "480913";

// Fixture over MainWindowTest that starts the window, keeps the country-code callback for later
// use and records error boxes as strings instead of showing them.
class FactoryHandlersTest : public MainWindowTest {
protected:
    // Call this before anything else in a test: it takes the country-code callback while the
    // registered callbacks still exist, then wegrix_fake::reset() drops them along with the
    // start-up calls, so that calls() afterwards holds only what the test itself triggers.
    void startWindow() {
        start();
        // The registered callbacks, before the fake forgets them with the start-up calls.
        countryReport = wegrix_fake::callbacks().countryCode();
        wegrix_fake::reset();
        // Each error box is kept as "title|text", so a test compares one string per box.
        kq3::setErrorBox([this](const QString& title, const QString& text) {
            errorBoxes.append(title + u'|' + text);
        });
    }
    // Hands setErrorBox an empty handler when the fixture ends, so the lambda that captures this
    // fixture is not left installed.
    ~FactoryHandlersTest() override { kq3::setErrorBox({}); }

    QAbstractButton* button(const char* name) { return child<QAbstractButton>(name); }
    void click(const char* name) { button(name)->click(); }
    void clearMemo() { form->memo()->clear(); }
    kq3::MemoLineDetails* lineDetails() { return form->memo()->findChild<kq3::MemoLineDetails*>(); }
    // In Qt, setCurrentIndex alone does not emit activated, which is sent only for user choices;
    // emitting it here lets handlers connected to activated see the row as if the user had picked
    // it.
    void pick(const char* list, int index) {
        auto* box = child<QComboBox>(list);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QStringList errorBoxes;
    WgCountryCodeReport countryReport = nullptr;
};

// What happened inside the operation's call: whether its button was enabled,
// and, at the restart of the stream, how many lines the memo held.
struct Observed {
    // Stays empty if the operation's function was never called.
    std::optional<bool> enabledDuringCall;
    // Stays empty unless a __Frequency call with rate "10" came.
    std::optional<qsizetype> linesAtRestart;
};

// For each factory button, runs the handler once with the library reporting success (1) and once
// with failure (0), and checks the calls, the single memo line and the button's enabled state
// during and after the call.
TEST_F(FactoryHandlersTest, EachHandlerMakesItsCallsAndWritesItsLine) {
    startWindow();
    // One handler: its button, the library function it must call, the arguments that come before
    // the password, whether the call is bracketed by stopping and restarting the stream, and its
    // success and failure lines.
    struct Case {
        const char* button;
        const char* function;
        std::vector<std::string> values; // arguments before the password
        bool paused;
        QString success;
        QString failure;
    } cases[] = {
        {"btn12", "__ZeroStudy", {}, true, u"零重学习成功"_s, u"零重学习失败"_s},
        {"btn13", "__FullWeightStudy", {}, true, u"满重学习成功"_s, u"满重学习失败"_s},
        {"btn22", "__study25weight", {}, true, u"2/5量程学习满重成功"_s, u"2/5量程学习满重失败"_s},
        {"btn14", "__FullWeightf", {"0"}, true, u"满量程选择成功"_s, u"满量程选择失败"_s},
        {"btn15", "__PrecisionValue", {"0"}, true, u"精度选择成功"_s, u"精度选择失败"_s},
        {"btn27", "__LinearityStudy", {}, false, u"线性学习成功"_s, u"线性学习失败"_s},
        {"btn18", "__LoginfactoryMode", {}, false, u"进入工厂模式成功"_s, u"进入工厂模式失败"_s},
        {"btn19", "__LogoutfactoryMode", {}, false, u"离开工厂模式成功"_s, u"离开工厂模式失败"_s},
        {"BitBtn2", "__UnlockSafe", {}, false, u"软件解保护成功"_s, u"软件解保护失败"_s},
        {"BitBtn1", "__lockSafe", {}, false, u"退出软件解保护成功"_s, u"退出软件解保护失败"_s},
        {"btn23", "__Clearparameter", {}, false, u"清空所有参数成功"_s, u"清空所有参数失败"_s},
        {"btn25", "__Temperatureex", {}, false, u"读取温度补偿成功"_s, u"读取温度补偿失败"_s},
        {"btnGetOpBoxCountryCode",
         "__GetOpBoxCountryCode",
         {},
         false,
         u"读取OP盒国别信息成功"_s,
         u"读取OP盒国别信息失败"_s},
        {"btnSetOpBoxCountryCode",
         "__SetOpBoxCountryCode",
         {"-1"},
         false,
         u"设置OP盒国别信息成功"_s,
         u"设置OP盒国别信息失败"_s},
        {"btnSetWindLevel",
         "__SetWindLevel",
         {"0"},
         false,
         u"设置抗风等级成功"_s,
         u"设置抗风等级失败"_s},
        {"btn16",
         "__ClearTemperatureValue",
         {},
         false,
         u"清空温度学习值成功"_s,
         u"清空温度学习值失败"_s},
        {"btn17",
         "__TemperatureExpiation",
         {"0"},
         false,
         u"开启或关闭温度补偿成功"_s,
         u"开启或关闭温度补偿失败"_s},
    };
    // Each run starts from a reset fake and an empty memo, so the calls and lines of the previous
    // run cannot leak into this one.
    for (const auto& c : cases) {
        for (const int result : {1, 0}) {
            SCOPED_TRACE(std::string(c.button) + " " + c.function + "=" + std::to_string(result));
            wegrix_fake::reset();
            clearMemo();
            wegrix_fake::setResult(c.function, result);
            Observed seen;
            QAbstractButton* own = button(c.button);
            // Reads the button's state at the moment the library sees the call: handlers that
            // pause the stream disable their button while they work, the others leave it enabled.
            wegrix_fake::onCall(c.function,
                                [&](const Call&) { seen.enabledDuringCall = own->isEnabled(); });
            // Counting memo lines when the stream restarts at rate "10" checks the order of steps,
            // not just the final memo.
            wegrix_fake::onCall("__Frequency", [&](const Call& call) {
                if (call.args[0] == "10")
                    seen.linesAtRestart = memoLines().size();
            });
            click(c.button);

            // Builds the expected sequence, e.g. for btn14: {"__Frequency", {"0", pw}}, then
            // {"__FullWeightf", {"0", pw}}, then {"__Frequency", {"10", pw}}; a handler that does
            // not pause gives only its own call.
            std::vector<std::string> args = c.values;
            args.push_back(kPw);
            std::vector<Call> expected{{c.function, args}};
            if (c.paused) {
                expected.insert(expected.begin(), Call{"__Frequency", {"0", kPw}});
                expected.push_back(Call{"__Frequency", {"10", kPw}});
            }
            EXPECT_EQ(wegrix_fake::calls(), expected);
            EXPECT_EQ(memoLines(), QStringList{result ? c.success : c.failure});
            // The expectation is the negation of paused: btn12 must be disabled during
            // __ZeroStudy, while btn18 stays enabled during __LoginfactoryMode.
            EXPECT_EQ(seen.enabledDuringCall, std::optional<bool>(!c.paused));
            if (c.paused) {
                EXPECT_EQ(seen.linesAtRestart, std::optional<qsizetype>(1))
                    << "the line is written before the stream restarts";
            }
            // Whether the call succeeded or failed, the button is enabled again once the click
            // returns.
            EXPECT_TRUE(own->isEnabled());
        }
    }
    // No handler, with either result, opens an error box.
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// Even after the user set rate 3 through etse1 and btn6, a learning handler restarts the stream at
// "10", not at the user's rate, and it does so on failure too.
TEST_F(FactoryHandlersTest, TheStreamAlwaysComesBackAtRateTen) {
    startWindow();
    child<QLineEdit>("etse1")->setText(u"3"_s);
    click("btn6"); // the user's own rate
    wegrix_fake::reset();
    wegrix_fake::setResult("__study25weight", 0);
    click("btn22");
    EXPECT_EQ(wegrix_fake::callsTo("__Frequency"),
              (std::vector<Call>{{"__Frequency", {"0", kPw}}, {"__Frequency", {"10", kPw}}}));
}

// A result line is the button's caption as it reads when the line is written, followed by text 73
// (success) or 74 (failure) of the language file's [MessageList Titles] section.
TEST_F(FactoryHandlersTest, CaptionLinesUseTheCaptionAsItReadsAtTheLine) {
    writeLanguageFile(u"[Form1]\nbtn23.Caption=Clear all parameters\n"
                      u"[MessageList Titles]\n73=\" succeeded\"\n74=\" failed\"\n"_s);
    startWindow();
    click("btn23");
    // The second click fails and so gets the failure suffix.
    wegrix_fake::setResult("__Clearparameter", 0);
    click("btn23");
    // A caption changed while the call runs shows in the line that follows it.
    wegrix_fake::onCall("__study25weight",
                        [this](const Call&) { button("btn22")->setText(u"2/5 range"_s); });
    // The caption is changed inside the call, so the line must take the new caption and not the
    // one read at the click.
    click("btn22");
    EXPECT_EQ(memoLines(),
              (QStringList{u"Clear all parameters succeeded"_s, u"Clear all parameters failed"_s,
                           u"2/5 range succeeded"_s}));
}

// The argument sent is the combo's row index as a decimal string, not the item's text: row 3 of
// cbb3 sends "3" although that row reads "1.5Kg".
TEST_F(FactoryHandlersTest, CapacityAndPrecisionSendTheSelectedRow) {
    startWindow();
    const struct {
        const char* list;
        int row;
        const char* button;
        const char* function;
    } cases[] = {
        {"cbb3", 3, "btn14", "__FullWeightf"},    // 1.5Kg
        {"cbb3", 20, "btn14", "__FullWeightf"},   // 600T
        {"cbb4", 9, "btn15", "__PrecisionValue"}, // 单量程超高精度
        {"cbxWindLevel", 3, "btnSetWindLevel", "__SetWindLevel"},
    };
    for (const auto& c : cases) {
        wegrix_fake::reset();
        pick(c.list, c.row);
        click(c.button);
        EXPECT_EQ(wegrix_fake::callsTo(c.function),
                  (std::vector<Call>{{c.function, {std::to_string(c.row), kPw}}}))
            << c.list << " " << c.row;
    }
    EXPECT_EQ(child<QComboBox>("cbb3")->itemText(3), u"1.5Kg"_s);
}

// The country sent is the index of the selected item, or -1 when none is selected; the language
// file gives four items, which the box shows as "index-name".
TEST_F(FactoryHandlersTest, CountryIsTheSelectedItemOrMinusOne) {
    writeLanguageFile(u"[OpBoxCountryCode]\n0=标准\n1=斯里兰卡\n2=泰国\n3=台湾\n"_s);
    startWindow();
    auto sent = [this] {
        wegrix_fake::reset();
        click("btnSetOpBoxCountryCode");
        const auto calls = wegrix_fake::callsTo("__SetOpBoxCountryCode");
        return calls.size() == 1 ? calls[0].args[0] : std::string("<none>");
    };
    EXPECT_EQ(child<QComboBox>("cbxOpBoxCountryCode")->currentText(), u"0-标准"_s);
    // The handler goes by the selection, not by the text the box displays.
    EXPECT_EQ(sent(), "-1") << "nothing is selected at start, whatever the box shows";
    pick("cbxOpBoxCountryCode", 2);
    EXPECT_EQ(sent(), "2");
    // The callback taken in startWindow, called as if the box had reported country code 1.
    countryReport(1);
    EXPECT_EQ(sent(), "1") << "a country-code report selects its item";
    // Typing into the editable box a text that matches no item leaves no item selected, so -1 is
    // sent again.
    child<QComboBox>("cbxOpBoxCountryCode")->setEditText(u"9-其他"_s);
    EXPECT_EQ(sent(), "-1") << "a typed text that names no item selects none";
}

// Without an [OpBoxCountryCode] section the list is empty, so a report of code 0 finds no item to
// select and -1 is still sent.
TEST_F(FactoryHandlersTest, WithoutCountriesTheCountryIsAlwaysMinusOne) {
    startWindow();
    auto* countries = child<QComboBox>("cbxOpBoxCountryCode");
    EXPECT_EQ(countries->count(), 0);
    countryReport(0);
    click("btnSetOpBoxCountryCode");
    EXPECT_EQ(wegrix_fake::callsTo("__SetOpBoxCountryCode"),
              (std::vector<Call>{{"__SetOpBoxCountryCode", {"-1", kPw}}}));
}

// The text in etse2 is converted to an integer before any library call; "on" fails the conversion,
// which gives one error box, no call, no memo line, and leaves btn17 enabled.
TEST_F(FactoryHandlersTest, TheCompensationSwitchIsConvertedBeforeAnyCall) {
    startWindow();
    auto* value = child<QLineEdit>("etse2");
    value->setText(u"on"_s);
    click("btn17");
    EXPECT_TRUE(wegrix_fake::calls().empty());
    EXPECT_TRUE(memoLines().isEmpty());
    EXPECT_EQ(errorBoxes, QStringList{u"KQ3 V1.020|'on' is not a valid integer value."_s});
    EXPECT_TRUE(button("btn17")->isEnabled());

    // Valid texts go through as integers: negatives keep their sign ("-7") and surrounding spaces
    // are dropped (" 0 " sends "0").
    for (const auto& [typed, sent] : {std::pair{u"1"_s, "1"}, {u"-7"_s, "-7"}, {u" 0 "_s, "0"}}) {
        wegrix_fake::reset();
        value->setText(typed);
        click("btn17");
        EXPECT_EQ(wegrix_fake::calls(),
                  (std::vector<Call>{{"__TemperatureExpiation", {sent, kPw}}}))
            << typed.toStdString();
    }
    // Only the "on" attempt raised an error box.
    EXPECT_EQ(errorBoxes.size(), 1);
}

// Each seal button calls its fetch function and then __WegrixLastSealRecord; the record, put into
// words, is attached to the memo line as its details and shown as that line's tooltip.
TEST_F(FactoryHandlersTest, AFetchedSealRecordIsTheTooltipOfItsLine) {
    startWindow();
    // The record holds the seal kind, the change count and the year, month and day of the last
    // change.
    wegrix_fake::setSealRecord(WgSealRecord{WG_SEAL_CERTIFICATION, 3, 2025, 6, 30});
    click("btn20");
    wegrix_fake::setSealRecord(WgSealRecord{WG_SEAL_ACTUAL, 0, 2024, 1, 1});
    click("btn21");
    EXPECT_EQ(wegrix_fake::callNames(),
              (std::vector<std::string>{"__Getleadinfo", "__WegrixLastSealRecord",
                                        "__GetleadinfoEx", "__WegrixLastSealRecord"}));
    EXPECT_EQ(memoLines(), (QStringList{u"上传认证铅封成功"_s, u"上传真实铅封成功"_s}));
    const QString certification = u"认证铅封：计量参数已变更 3 次，最后一次变更于 2025-06-30"_s;
    EXPECT_EQ(lineDetails()->detailsOfLine(0), certification);
    EXPECT_EQ(lineDetails()->detailsOfLine(1),
              u"真实铅封：计量参数未曾变更，记录日期 2024-01-01"_s);

    // The pointer resting on the first line shows its record.
    QWidget* viewport = form->memo()->viewport();
    // The centre of the cursor rectangle at the start of the first block lies on the first line; a
    // ToolTip help event at that point is what Qt sends when the pointer rests there.
    const QPoint onFirstLine =
        form->memo()->cursorRect(QTextCursor(form->memo()->document()->firstBlock())).center();
    QHelpEvent rest(QEvent::ToolTip, onFirstLine, viewport->mapToGlobal(onFirstLine));
    QApplication::sendEvent(viewport, &rest);
    EXPECT_EQ(QToolTip::text(), certification);
    // Hides the tooltip so it does not carry over into later tests.
    QToolTip::hideText();
}

// When the fetch fails (__Getleadinfo returns 0), __WegrixLastSealRecord is never called and the
// line carries no details; a successful fetch that yields no record also leaves its line without
// details.
TEST_F(FactoryHandlersTest, NoRecordRidesOnAFailedFetch) {
    startWindow();
    wegrix_fake::setSealRecord(WgSealRecord{WG_SEAL_CERTIFICATION, 3, 2025, 6, 30});
    wegrix_fake::setResult("__Getleadinfo", 0);
    click("btn20");
    EXPECT_EQ(wegrix_fake::callNames(), std::vector<std::string>{"__Getleadinfo"});
    // A fetch that succeeded without a record to hand over writes its line bare.
    wegrix_fake::setSealRecord(std::nullopt);
    click("btn21");
    EXPECT_EQ(memoLines(), (QStringList{u"上传认证铅封失败"_s, u"上传真实铅封成功"_s}));
    EXPECT_EQ(lineDetails()->detailsOfLine(0), QString());
    EXPECT_EQ(lineDetails()->detailsOfLine(1), QString());
}

// The repair (BitBtn4) always pauses the stream; when the ts4 tab is hidden it also wraps __Rehab
// in login, unlock, lock and logout. A failed login skips unlock and repair, a failed unlock skips
// the repair, but lock and logout still run, and these two failures write only the bare failure
// text.
TEST_F(FactoryHandlersTest, TheRepairBracketsItselfWhileTheFactoryPageIsHidden) {
    startWindow();
    const Call freq0{"__Frequency", {"0", kPw}}, login{"__LoginfactoryMode", {kPw}},
        unlock{"__UnlockSafe", {kPw}}, rehab{"__Rehab", {kPw}}, lock{"__lockSafe", {kPw}},
        logout{"__LogoutfactoryMode", {kPw}}, freq10{"__Frequency", {"10", kPw}};
    const struct {
        bool pageShown;
        const char* failing; // the call scripted to fail, if any
        std::vector<Call> calls;
        QString line;
    } cases[] = {
        {false, nullptr, {freq0, login, unlock, rehab, lock, logout, freq10}, u"抗摔修复成功"_s},
        {false, "__Rehab", {freq0, login, unlock, rehab, lock, logout, freq10}, u"抗摔修复失败"_s},
        {false, "__LoginfactoryMode", {freq0, login, lock, logout, freq10}, u"失败"_s},
        {false, "__UnlockSafe", {freq0, login, unlock, lock, logout, freq10}, u"失败"_s},
        {true, nullptr, {freq0, rehab, freq10}, u"抗摔修复成功"_s},
        {true, "__Rehab", {freq0, rehab, freq10}, u"抗摔修复失败"_s},
        {true, "__LoginfactoryMode", {freq0, rehab, freq10}, u"抗摔修复成功"_s},
    };
    auto* pages = child<QTabWidget>("pgc1");
    // Index of ts4 within pgc1; whether that tab is visible decides which path the repair takes.
    const int otherSettings = pages->indexOf(child<QWidget>("ts4"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pageShown ? "shown" : "hidden") + " " +
                     (c.failing ? c.failing : "all succeed"));
        pages->setTabVisible(otherSettings, c.pageShown);
        wegrix_fake::reset();
        clearMemo();
        if (c.failing)
            wegrix_fake::setResult(c.failing, 0);
        std::optional<bool> enabledDuringRepair;
        wegrix_fake::onCall(
            "__Rehab", [&](const Call&) { enabledDuringRepair = button("BitBtn4")->isEnabled(); });
        click("BitBtn4");
        EXPECT_EQ(wegrix_fake::calls(), c.calls);
        EXPECT_EQ(memoLines(), QStringList{c.line});
        EXPECT_TRUE(button("BitBtn4")->isEnabled());
        // The button must have been disabled during the repair, checked only in the cases where
        // __Rehab was actually called.
        if (wegrix_fake::callsTo("__Rehab").size() == 1) {
            EXPECT_EQ(enabledDuringRepair, std::optional<bool>(false));
        }
    }
}

// If the tab becomes visible while __Rehab runs, the closing lock and logout are skipped:
// visibility is checked again after the repair, not only at its start.
TEST_F(FactoryHandlersTest, TheRepairAsksAgainAtItsEndWhetherThePageIsHidden) {
    startWindow();
    auto* pages = child<QTabWidget>("pgc1");
    // An access code typed while the repair runs hands factory mode to the technician.
    wegrix_fake::onCall("__Rehab", [&](const Call&) {
        pages->setTabVisible(pages->indexOf(child<QWidget>("ts4")), true);
    });
    click("BitBtn4");
    EXPECT_EQ(wegrix_fake::callNames(),
              (std::vector<std::string>{"__Frequency", "__LoginfactoryMode", "__UnlockSafe",
                                        "__Rehab", "__Frequency"}));
}

// On success the line is the translated caption plus text 73; a failed unlock gives text 74 alone,
// without the caption.
TEST_F(FactoryHandlersTest, TheRepairsLinesFollowTheLanguageFile) {
    writeLanguageFile(u"[Form1]\nBitBtn4.Caption=Drop repair\n"
                      u"[MessageList Titles]\n73=\" succeeded\"\n74=\" failed\"\n"_s);
    startWindow();
    click("BitBtn4");
    wegrix_fake::setResult("__UnlockSafe", 0);
    click("BitBtn4");
    EXPECT_EQ(memoLines(), (QStringList{u"Drop repair succeeded"_s, u" failed"_s}));
}

} // namespace
