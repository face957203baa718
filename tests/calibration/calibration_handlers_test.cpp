// The site choices, the calibration, the gravity correction and the status
// button of the main window against the recording fake: their call sequences
// inside the factory bracket, their memo lines, and how conversion and
// division errors end them with the bracket closed.
#include "support/main_window_fixture.h"

#include "device/HandlerGuard.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/RadioGroup.h"

using namespace Qt::StringLiterals;
using wegrix_fake::Call;

namespace {

// Password passed as the last argument of every box call; withPw appends it so that expected calls
// match what the fake records.
const std::string pw = "480913";

// Each test starts with a started window, an empty call log and empty scripted results in the
// fake, and error boxes captured in errorBoxes instead of being shown.
class CalibrationTest : public MainWindowTest {
protected:
    CalibrationTest() {
        start();
        // The window registered its callbacks at start-up; reset forgets them.
        box = wegrix_fake::callbacks();
        // box is copied before the reset so that tests can still feed reports to the window's
        // handlers after the fake has dropped its own copy.
        wegrix_fake::reset();
        // Conversion and division failures are recorded as text, so tests can compare the exact
        // message.
        kq3::setErrorBox([this](const QString&, const QString& text) { errorBoxes.append(text); });
    }
    // Clears the hook that captures this, so nothing appends to errorBoxes once the fixture is
    // gone.
    ~CalibrationTest() override { kq3::setErrorBox({}); }

    void click(const char* button) { child<QAbstractButton>(button)->click(); }
    void type(const char* edit, const QString& text) { child<QLineEdit>(edit)->setText(text); }
    // Index 0 of rg1 is the same-city mode and index 1 the different-cities mode, as the greying
    // test shows.
    void pickSiteMode(int index) { child<RadioGroup>("rg1")->button(index)->click(); }
    void showFactoryPage() {
        auto* pages = child<QTabWidget>("pgc1");
        // A visible ts4 counts as the factory page being shown: the bracket then skips login,
        // unlock, lock and logout (pageHidden = false).
        pages->setTabVisible(pages->indexOf(child<QWidget>("ts4")), true);
    }
    void clearMemo() { form->memo()->clear(); }

    // The box's answers to the correction's two reads.
    void reportWeightAndStatus(std::int32_t weightAd, std::int32_t status, std::int32_t scaleType,
                               std::int32_t gravityMicro) {
        // Each __Weight call makes the box deliver one report through the window's own callback,
        // with weightAd in three count fields and status carrying the stable and overload bits.
        wegrix_fake::onCall("__Weight", [=, this](const Call&) {
            box.weight(1, 0, 1, 0, 0, 0, weightAd, weightAd, 0, weightAd, status);
        });
        wegrix_fake::onCall("__GetOpBoxInfo", [=, this](const Call&) {
            // Each __GetOpBoxInfo call answers with the scale type and the box gravity in
            // millionths; 9793600 appears in the memo as 9.793600.
            box.opBoxInfo(1, 0, 0, scaleType, 1, gravityMicro);
        });
    }

    wegrix_fake::Callbacks box;
    QStringList errorBoxes;
};

Call withPw(const std::string& name, std::vector<std::string> args = {}) {
    args.push_back(pw);
    return {name, args};
}

// Expected calls of one command: report frequency set to 0, then factory login and unlock only
// while the page is hidden, then the command's own calls, then lock and logout, then frequency 10
// again. A refused login skips the unlock, so those tests spell out their sequence.
std::vector<Call> bracketed(const std::vector<Call>& inner, bool pageHidden = true) {
    std::vector<Call> calls{withPw("__Frequency", {"0"})};
    if (pageHidden) {
        calls.push_back(withPw("__LoginfactoryMode"));
        calls.push_back(withPw("__UnlockSafe"));
    }
    calls.insert(calls.end(), inner.begin(), inner.end());
    if (pageHidden) {
        calls.push_back(withPw("__lockSafe"));
        calls.push_back(withPw("__LogoutfactoryMode"));
    }
    calls.push_back(withPw("__Frequency", {"10"}));
    return calls;
}

// 30000 g, the scale type of item 7.
constexpr std::int32_t kScale30kg = 7;
// The correction uses a report only when it is stable and not overloaded.
constexpr std::int32_t kStable = 0x01;
constexpr std::int32_t kOverloaded = 0x02;

// Each site's three choices form one exclusive group and make no box call. The pick order repeats
// a pick and ends on index 2, so jzhbwd and sywdhb stay checked, and syzlvalue stays enabled after
// its choice is left.
TEST_F(CalibrationTest, AClickChecksItsChoiceAndUnchecksTheOthersOfItsSite) {
    const char* calibration[] = {"jzCity", "jzsd", "jzhbwd"};
    const char* usage[] = {"syCity", "rbsydl", "sywdhb"};
    for (const auto& site : {calibration, usage}) {
        // Twice each: a click on the checked choice leaves it checked.
        for (int pick : {1, 1, 2, 0, 0, 2}) {
            click(site[pick]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(child<QRadioButton>(site[i])->isChecked(), i == pick) << site[i];
            }
        }
    }
    EXPECT_TRUE(child<QRadioButton>("jzhbwd")->isChecked());
    EXPECT_TRUE(child<QWidget>("syzlvalue")->isEnabled());
    EXPECT_TRUE(wegrix_fake::calls().empty());
}

// Mode 0 disables every usage control and GroupBox1 while grp1 stays usable. The latitude and
// altitude edits take the button colour, but syzlvalue keeps the base colour. Mode 1 restores them
// and keeps the checked choice and the typed 9.8.
TEST_F(CalibrationTest, SameCityGreysTheUsageSiteAndDifferentCitiesRestoresIt) {
    const char* usageControls[] = {"syCity", "syCityValue", "rbsydl",   "syzlvalue",
                                   "sywdhb", "sywdvalue",   "syhbvalue"};
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    click("rbsydl");
    type("syzlvalue", u"9.8"_s);

    pickSiteMode(0);
    for (const char* name : usageControls) {
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(child<QWidget>("GroupBox1")->isEnabled());
    EXPECT_TRUE(child<QWidget>("grp1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("sywdvalue")->palette().color(QPalette::Active, QPalette::Base),
              buttonFace);
    EXPECT_EQ(child<QLineEdit>("syhbvalue")->palette().color(QPalette::Active, QPalette::Base),
              buttonFace);
    EXPECT_EQ(child<QLineEdit>("syzlvalue")->palette().color(QPalette::Active, QPalette::Base),
              window);

    pickSiteMode(1);
    for (const char* name : usageControls) {
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(child<QWidget>("GroupBox1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("sywdvalue")->palette().color(QPalette::Active, QPalette::Base),
              window);
    EXPECT_TRUE(child<QRadioButton>("rbsydl")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("syCity")->isChecked());
    EXPECT_EQ(child<QLineEdit>("syzlvalue")->text(), u"9.8"_s);
}

// __Adjust gets a mode flag (1 for different cities, 0 for the same city) and then a pair per
// site. A city sends its code with gravity 0. A typed gravity sends 255 with the value in
// millionths, so 9.8 becomes 9800000, even for the greyed usage site.
TEST_F(CalibrationTest, CalibrationSendsBothSitesInsideTheBracket) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool pageHidden;
        std::int32_t login;
        std::int32_t adjust;
        std::vector<Call> inner;
        QString line;
    } cases[] = {
        {"right after start-up",
         [] {},
         true,
         1,
         1,
         {withPw("__Adjust", {"1", "0", "0", "0", "0"})},
         u"校准成功"_s},
        {"factory page shown",
         [this] { showFactoryPage(); },
         false,
         1,
         1,
         {withPw("__Adjust", {"1", "0", "0", "0", "0"})},
         u"校准成功"_s},
        {"box refuses",
         [] {},
         true,
         1,
         0,
         {withPw("__Adjust", {"1", "0", "0", "0", "0"})},
         u"校准失败"_s},
        {"same city, usage gravity typed",
         [this] {
             click("rbsydl");
             type("syzlvalue", u"9.8"_s);
             pickSiteMode(0);
         },
         true,
         1,
         1,
         {withPw("__Adjust", {"0", "0", "0", "255", "9800000"})},
         u"校准成功"_s},
        {"gravity and latitude",
         [this] {
             click("jzsd");
             type("jzsdvalue", u"9.7936"_s);
             // Latitude 0 and altitude 1000 are turned into a gravity, which the box gets as
             // 9777593.
             click("sywdhb");
             type("sywdvalue", u"0"_s);
             type("syhbvalue", u"1000"_s);
         },
         true,
         1,
         1,
         {withPw("__Adjust", {"1", "255", "9793600", "255", "9777593"})},
         u"校准成功"_s},
        {"cities abroad",
         [this] {
             // Cities are picked by list index; these two entries send codes 128 and 170 with
             // gravity 0.
             child<QComboBox>("jzCityValue")->setCurrentIndex(78);
             child<QComboBox>("syCityValue")->setCurrentIndex(120);
         },
         true,
         1,
         1,
         {withPw("__Adjust", {"1", "128", "0", "170", "0"})},
         u"校准成功"_s},
    };
    // Each case restarts the window so that earlier choices cannot leak. It then checks the exact
    // calls, the last memo line and that btn11 is enabled again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        wegrix_fake::reset();
        c.prepare();
        wegrix_fake::setResult("__LoginfactoryMode", c.login);
        wegrix_fake::setResult("__Adjust", c.adjust);
        click("btn11");
        EXPECT_EQ(wegrix_fake::calls(), bracketed(c.inner, c.pageHidden));
        EXPECT_EQ(memoLines().mid(memoLines().size() - 1), QStringList{c.line});
        EXPECT_TRUE(child<QWidget>("btn11")->isEnabled());
    }
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// A refused login sends no unlock and no __Adjust, yet lock, logout and frequency 10 still follow
// for both btn11 and btnJZ, and each writes its own failure line.
TEST_F(CalibrationTest, RefusedLoginStillLocksAndLogsOut) {
    wegrix_fake::setResult("__LoginfactoryMode", 0);
    for (const char* button : {"btn11", "btnJZ"}) {
        wegrix_fake::reset();
        wegrix_fake::setResult("__LoginfactoryMode", 0);
        click(button);
        EXPECT_EQ(wegrix_fake::calls(),
                  (std::vector<Call>{withPw("__Frequency", {"0"}), withPw("__LoginfactoryMode"),
                                     withPw("__lockSafe"), withPw("__LogoutfactoryMode"),
                                     withPw("__Frequency", {"10"})}))
            << button;
    }
    EXPECT_EQ(memoLines(), (QStringList{u"校准失败"_s, u"重力加速度修正失败"_s}));
}

// Text that does not parse stops the command before __Adjust. The bracket opens and closes around
// nothing, no memo line is written, and the message goes to the error box. 9.79361234 scales to
// 9793612.34 millionths and fails as an integer.
TEST_F(CalibrationTest, ATextThatIsNoNumberEndsTheCalibrationWithTheBracketClosed) {
    struct Case {
        std::function<void()> prepare;
        QString box;
    } cases[] = {
        {[this] {
             click("jzsd");
             type("jzsdvalue", u"abc"_s);
         },
         u"'abc' is not a valid floating point value."_s},
        {[this] {
             click("rbsydl");
             type("syzlvalue", u"9.79361234"_s);
         },
         u"'9793612.34' is not a valid integer value."_s},
        {[this] {
             click("jzhbwd");
             type("jzhbvalue", u""_s);
         },
         u"'' is not a valid floating point value."_s},
    };
    for (const auto& c : cases) {
        start();
        wegrix_fake::reset();
        errorBoxes.clear();
        c.prepare();
        click("btn11");
        EXPECT_EQ(wegrix_fake::calls(), bracketed({}));
        EXPECT_TRUE(memoLines().isEmpty());
        EXPECT_EQ(errorBoxes, QStringList{c.box});
        EXPECT_TRUE(child<QWidget>("btn11")->isEnabled());
    }
}

// With 10000 counts expected, a read of 10010 gives 9793600 × 10010 / 10000 = 9803393.6, which is
// sent as 9803394. The memo ends with the gravity, the status caption and the success line.
TEST_F(CalibrationTest, CorrectionSendsTheGravityAtWhichTheReferenceReadsExactly) {
    reportWeightAndStatus(10010, kStable, kScale30kg, 9793600);
    click("btnJZ");
    EXPECT_EQ(wegrix_fake::calls(),
              bracketed({withPw("__Weight"), withPw("__GetOpBoxInfo"),
                         withPw("__Adjust", {"1", "0", "0", "255", "9803394"})}));
    const QStringList lines = memoLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(
        lines.mid(lines.size() - 3),
        (QStringList{u"重力加速度:9.793600"_s, u"读取OP盒状态成功"_s, u"重力加速度修正成功"_s}));
    EXPECT_TRUE(child<QWidget>("btnJZ")->isEnabled());

    // Second run with the page shown and __Adjust refused: no login or logout, and the failure
    // line takes the place of the success line.
    showFactoryPage();
    wegrix_fake::reset();
    reportWeightAndStatus(10010, kStable, kScale30kg, 9793600);
    wegrix_fake::setResult("__Adjust", 0);
    click("btnJZ");
    EXPECT_EQ(wegrix_fake::calls(),
              bracketed({withPw("__Weight"), withPw("__GetOpBoxInfo"),
                         withPw("__Adjust", {"1", "0", "0", "255", "9803394"})},
                        false));
    EXPECT_EQ(memoLines().last(), u"重力加速度修正失败"_s);
}

TEST_F(CalibrationTest, CorrectionRefusesGravitiesOutsideItsLimits) {
    // With 10000 g on a 30000 g scale the expected count is 10000, so the
    // corrected gravity value is the weight AD value × box gravity × 100.
    struct Case {
        std::int32_t weightAd;
        std::int32_t gravityMicro;
        const char* reference;
        std::optional<std::string> sent;
    } cases[] = {
        {10000, 9750000, "10000", "9750000"},     {10000, 9832700, "10000", "9832700"},
        {10000, 9749999, "10000", std::nullopt},  {10000, 9832701, "10000", std::nullopt},
        {10010, 9793600, "-10000", std::nullopt},
    };
    // Reading exactly the expected count leaves the box gravity unchanged, so the cases sit on
    // each limit and one millionth past it. 9750000 and 9832700 pass; 9749999 and 9832701 send no
    // __Adjust. A negative reference is refused too, and every case still restores the frequency.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gravityMicro);
        wegrix_fake::reset();
        clearMemo();
        type("etJZWeight", QString::fromUtf8(c.reference));
        reportWeightAndStatus(c.weightAd, kStable, kScale30kg, c.gravityMicro);
        click("btnJZ");
        const auto adjusts = wegrix_fake::callsTo("__Adjust");
        if (c.sent) {
            ASSERT_EQ(adjusts.size(), 1u);
            EXPECT_EQ(adjusts[0].args[4], *c.sent);
            EXPECT_EQ(memoLines().last(), u"重力加速度修正成功"_s);
        } else {
            EXPECT_TRUE(adjusts.empty());
            EXPECT_EQ(memoLines().last(), u"重力加速度修正失败"_s);
        }
        EXPECT_EQ(wegrix_fake::calls().back(), withPw("__Frequency", {"10"}));
    }
}

// Instability, overload, a zero gravity or a failed read each stop the correction before __Adjust,
// and a failed weight read also skips the info read. statusLines counts the memo lines the info
// read writes before the failure line; a failed read writes none.
TEST_F(CalibrationTest, CorrectionWithoutAStableWeightOrAGravityFails) {
    struct Case {
        const char* name;
        std::int32_t status;
        std::int32_t gravityMicro;
        const char* failing; // scripted to fail, or nullptr
        std::vector<Call> inner;
        int statusLines;
    } cases[] = {
        {"unstable", 0, 9793600, nullptr, {withPw("__Weight"), withPw("__GetOpBoxInfo")}, 6},
        {"overloaded",
         kStable | kOverloaded,
         9793600,
         nullptr,
         {withPw("__Weight"), withPw("__GetOpBoxInfo")},
         6},
        {"no gravity", kStable, 0, nullptr, {withPw("__Weight"), withPw("__GetOpBoxInfo")}, 6},
        {"weight read fails", kStable, 9793600, "__Weight", {withPw("__Weight")}, 0},
        {"status read fails",
         kStable,
         9793600,
         "__GetOpBoxInfo",
         {withPw("__Weight"), withPw("__GetOpBoxInfo")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stable weight from before the command must not count.
        box.weight(1, 0, 1, 0, 0, 0, 10010, 10010, 0, 10010, kStable);
        wegrix_fake::reset();
        clearMemo();
        reportWeightAndStatus(10010, c.status, kScale30kg, c.gravityMicro);
        if (c.failing) {
            // The failing call delivers no report.
            wegrix_fake::onCall(c.failing, {});
            // Result 0 is the failure the window sees from the call itself.
            wegrix_fake::setResult(c.failing, 0);
        }
        click("btnJZ");
        EXPECT_EQ(wegrix_fake::calls(), bracketed(c.inner));
        const QStringList lines = memoLines();
        EXPECT_EQ(lines.size(), c.statusLines + 1);
        EXPECT_EQ(lines.last(), u"重力加速度修正失败"_s);
    }
}

// The reference is parsed only after both reads, so the memo ends on the status caption. Text that
// is not an integer and a zero divisor both raise error boxes, and the bracket still closes with
// btnJZ re-enabled.
TEST_F(CalibrationTest, BadOrZeroReferenceWeightEndsTheCorrectionWithTheBracketClosed) {
    struct Case {
        const char* reference;
        QString box;
    } cases[] = {{"10 kg", u"'10 kg' is not a valid integer value."_s},
                 {"0", u"Floating point division by zero."_s}};
    for (const auto& c : cases) {
        wegrix_fake::reset();
        clearMemo();
        errorBoxes.clear();
        type("etJZWeight", QString::fromUtf8(c.reference));
        reportWeightAndStatus(10010, kStable, kScale30kg, 9793600);
        click("btnJZ");
        EXPECT_EQ(wegrix_fake::calls(), bracketed({withPw("__Weight"), withPw("__GetOpBoxInfo")}));
        EXPECT_EQ(memoLines().last(), u"读取OP盒状态成功"_s);
        EXPECT_EQ(errorBoxes, QStringList{c.box});
        EXPECT_TRUE(child<QWidget>("btnJZ")->isEnabled());
    }
}

// The status button reads the box outside any bracket: one __GetOpBoxInfo and no frequency calls.
// Success writes six status lines and then its caption; failure writes the failure caption.
TEST_F(CalibrationTest, StatusButtonWritesItsCaptionAfterTheStatusLines) {
    wegrix_fake::onCall("__GetOpBoxInfo",
                        [this](const Call&) { box.opBoxInfo(0, 0, 0, 3, 2, 9794000); });
    click("BitBtn3");
    EXPECT_EQ(memoLines().size(), 7);
    EXPECT_EQ(memoLines().last(), u"读取OP盒状态成功"_s);
    wegrix_fake::reset();
    wegrix_fake::setResult("__GetOpBoxInfo", 0);
    click("BitBtn3");
    EXPECT_EQ(memoLines().last(), u"读取OP盒状态失败"_s);
    EXPECT_EQ(wegrix_fake::calls(), std::vector<Call>{withPw("__GetOpBoxInfo")});
    EXPECT_TRUE(child<QWidget>("BitBtn3")->isEnabled());
}

} // namespace
