// The key chords and the access-code prompt against the recording fake: what
// each shipped code reveals, the prompt's keys, and the chords that do nothing.
#include "support/main_window_fixture.h"

#include "wegrix/fake/wegrix_fake.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every access-code chord holds Control, Alt and Shift together; the chord test shows that extra
// Meta or Keypad modifiers are tolerated.
constexpr Qt::KeyboardModifiers kChord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

// Visible tab texts in tab order, as shownTabs returns them: the start state with no code, and the
// pages each code reveals.
const QStringList kFirstPageOnly{u"设置"_s};
const QStringList kAllPages{u"设置"_s, u"操作"_s, u"工厂配制"_s, u"其他设置"_s, u"下载程序"_s};
const QStringList kFactoryPages{u"设置"_s, u"工厂配制"_s, u"下载程序"_s};
const QStringList kDownloadPage{u"设置"_s, u"下载程序"_s};

// Drives the main window fixture. press sends a key to the port list and hands any modal prompt to
// an answer; enterCode types a code into the access-code prompt; shownTabs lists the visible tabs.
class AccessCodesTest : public MainWindowTest {
protected:
    using Answer = std::function<void(TfrmInputPswd& prompt)>;

    // Presses `key` with `modifiers` while the port list has the focus. If a
    // prompt opens, `answer` deals with it; tells whether one opened.
    bool press(int key, Qt::KeyboardModifiers modifiers, const Answer& answer) {
        bool opened = false;
        // The timer is started before the key is sent, so when the key opens a modal prompt it
        // fires while that prompt is the active modal widget and can be answered there.
        QTimer answerer;
        answerer.setSingleShot(true);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            if (auto* prompt = qobject_cast<TfrmInputPswd*>(QApplication::activeModalWidget())) {
                opened = true;
                // The answer is expected to close the prompt by OK, Enter, cancel, reject or
                // close.
                answer(*prompt);
            }
        });
        answerer.start(0);
        // Looked up directly: child() would make the hidden pages.
        auto* focused = form->findChild<QWidget*>(u"cbb1"_s);
        focused->setFocus();
        QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents(); // the answerer runs here when no prompt opened
        return opened;
    }

    // Ctrl+Alt+Shift+F12, then `typed` in the entry field and OK (or Enter).
    void enterCode(const QString& typed, bool withEnter = false) {
        // Records a test failure when the chord opens no prompt.
        const bool opened = press(Qt::Key_F12, kChord, [&](TfrmInputPswd& prompt) {
            auto* field = prompt.findChild<QLineEdit*>(u"edPswd"_s);
            QTest::keyClicks(field, typed);
            if (withEnter)
                QTest::keyClick(field, Qt::Key_Return);
            else
                prompt.findChild<QPushButton*>(u"btnOK"_s)->click();
        });
        EXPECT_TRUE(opened);
    }

    // isTabVisible reports each tab's own visibility flag, so this works while the window is
    // hidden; order follows the tab index.
    QStringList shownTabs() {
        auto* pages = form->findChild<QTabWidget*>(u"pgc1"_s);
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->isTabVisible(i))
                tabs.append(pages->tabText(i));
        }
        return tabs;
    }
};

// Each case restarts the window. A wrong entry shows no extra tab, writes no memo line, shows no
// message box and makes no device call.
TEST_F(AccessCodesTest, EachCodeRevealsItsPagesAndWrongEntriesAreSilent) {
    struct Case {
        QString typed;
        bool withEnter;
        QStringList tabs;
    } cases[] = {
        {u"mode4826153"_s, false, kAllPages},   {u"WIDE"_s, true, kFactoryPages},
        {u"QXLDR7305"_s, false, kDownloadPage}, {u"QXLDR7305 "_s, false, kFirstPageOnly},
        {u" wide"_s, true, kFirstPageOnly},     {u"MODE48261530"_s, false, kFirstPageOnly},
        {u"   "_s, false, kFirstPageOnly},      {QString(), true, kFirstPageOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        start();
        // The shipped settings must give no message box at start, or the later check for silence
        // would be misleading.
        ASSERT_FALSE(runPostedEventsClosingBoxes().has_value());
        // Clears the fake's recorded calls, so only calls made by entering the code are checked.
        wegrix_fake::reset();
        enterCode(c.typed, c.withEnter);
        EXPECT_EQ(shownTabs(), c.tabs);
        EXPECT_TRUE(memoLines().isEmpty());
        EXPECT_FALSE(runPostedEventsClosingBoxes().has_value());
        // ts4TabShown must be true exactly when the tab that only the Full code reveals is shown.
        EXPECT_EQ(form->ts4TabShown(), c.tabs.contains(u"其他设置"_s));
        EXPECT_TRUE(wegrix_fake::calls().empty());
    }
}

TEST_F(AccessCodesTest, TheFullCodeAlsoShowsTheLearningButtonsAndTheCalibrationCityPanel) {
    start();
    // Hiding the controls first proves that the Full code shows them, rather than their having
    // been visible already.
    for (const char* name : {"btn12", "btn13", "pnl2"})
        child<QWidget>(name)->hide();
    enterCode(u"MODE4826153"_s);
    for (const char* name : {"btn12", "btn13", "pnl2"})
        EXPECT_FALSE(child<QWidget>(name)->isHidden()) << name;
}

TEST_F(AccessCodesTest, ARevealedPageHasItsControlsWhichTheStartUpLeftUnmade) {
    struct Case {
        QString typed;
        std::vector<const char*> made; // a control of each page the code reveals
        std::vector<const char*> unmade;
    } cases[] = {
        {u"MODE4826153"_s, {"btn6", "btnJZ", "btn18", "btn24"}, {}},
        {u"WIDE"_s, {"btnJZ", "btn24"}, {"btn6", "btn18"}},
        {u"QXLDR7305"_s, {"btn24"}, {"btn6", "btnJZ", "btn18"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        start();
        // findChild is used instead of the fixture's child(), which would build the pages; before
        // any code, none of the four buttons exists.
        for (const char* name : {"btn6", "btnJZ", "btn18", "btn24"})
            EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
        enterCode(c.typed);
        for (const char* name : c.made) {
            auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            // A non-empty caption shows the button was set up, not merely created.
            EXPECT_FALSE(button->text().isEmpty()) << name;
        }
        // A code builds only the pages it reveals.
        for (const char* name : c.unmade)
            EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

// Codes add up: Download after Factory adds nothing new, a wrong code hides nothing, and Full then
// shows every page, after which Factory changes nothing.
TEST_F(AccessCodesTest, CodesAccumulateAndNothingHidesARevealedPage) {
    start();
    enterCode(u"wide"_s);
    enterCode(u"qxldr7305"_s);
    EXPECT_EQ(shownTabs(), kFactoryPages);
    enterCode(u"wrong"_s);
    EXPECT_EQ(shownTabs(), kFactoryPages);
    enterCode(u"MODE4826153"_s);
    enterCode(u"WIDE"_s);
    EXPECT_EQ(shownTabs(), kAllPages);
}

TEST_F(AccessCodesTest, ThePromptIsFreshWithItsCaptionsAndTheFocusInTheField) {
    // The language file renames btnOK, yet the test expects "OK", so that caption does not come
    // from it; the title and label come from entries 75 and 76 of the message list.
    writeLanguageFile(
        u"[frmInputPswd]\nbtnOK.Caption=Yes\n[MessageList Titles]\n75=Code?\n76=Code\n"_s);
    start();
    // The second round checks that a cancelled prompt leaves nothing behind: it opens again with
    // an empty field that has the focus.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(press(Qt::Key_F12, kChord, [&](TfrmInputPswd& prompt) {
            EXPECT_EQ(prompt.windowTitle(), u"Code?"_s);
            EXPECT_EQ(prompt.findChild<QLabel*>(u"lblPswd"_s)->text(), u"Code"_s);
            auto* field = prompt.findChild<QLineEdit*>(u"edPswd"_s);
            EXPECT_EQ(prompt.focusWidget(), field);
            EXPECT_TRUE(field->text().isEmpty());
            EXPECT_EQ(prompt.findChild<QPushButton*>(u"btnOK"_s)->text(), u"OK"_s);
            QTest::keyClicks(field, u"typed"_s);
            prompt.findChild<QPushButton*>(u"btnCancel"_s)->click();
        }));
    }
}

TEST_F(AccessCodesTest, EscDoesNotCloseThePromptAndTheCloseBoxCancels) {
    start();
    EXPECT_TRUE(press(Qt::Key_F12, kChord, [&](TfrmInputPswd& prompt) {
        auto* field = prompt.findChild<QLineEdit*>(u"edPswd"_s);
        QTest::keyClicks(field, u"MODE4826153"_s);
        QTest::keyClick(field, Qt::Key_Escape);
        QTest::keyClick(&prompt, Qt::Key_Escape);
        // Esc in the field and on the dialog leaves the prompt open; closing it through the window
        // box then cancels, so the typed Full code reveals nothing.
        EXPECT_TRUE(prompt.isVisible());
        prompt.close();
    }));
    EXPECT_EQ(shownTabs(), kFirstPageOnly);
    EXPECT_TRUE(press(Qt::Key_F12, kChord, [&](TfrmInputPswd& prompt) {
        QTest::keyClicks(prompt.findChild<QLineEdit*>(u"edPswd"_s), u"MODE4826153"_s);
        prompt.findChild<QPushButton*>(u"btnCancel"_s)->click();
    }));
    EXPECT_EQ(shownTabs(), kFirstPageOnly);
}

TEST_F(AccessCodesTest, AFocusedButtonIsPressedByEnter) {
    start();
    EXPECT_TRUE(press(Qt::Key_F12, kChord, [&](TfrmInputPswd& prompt) {
        QTest::keyClicks(prompt.findChild<QLineEdit*>(u"edPswd"_s), u"QXLDR7305"_s);
        auto* ok = prompt.findChild<QPushButton*>(u"btnOK"_s);
        ok->setFocus();
        // Enter on a focused OK button accepts the prompt like a click.
        QTest::keyClick(ok, Qt::Key_Return);
    }));
    EXPECT_EQ(shownTabs(), kDownloadPage);
}

TEST_F(AccessCodesTest, OnlyCtrlAltShiftWithF12OrF11Count) {
    start();
    const Answer cancel = [](TfrmInputPswd& prompt) { prompt.reject(); };
    // Leaving out any one of the three modifiers, or using another function key, opens no prompt;
    // extra Meta and Keypad modifiers still open it.
    EXPECT_FALSE(press(Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier, cancel));
    EXPECT_FALSE(press(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, cancel));
    EXPECT_FALSE(press(Qt::Key_F10, kChord, cancel));
    EXPECT_TRUE(press(Qt::Key_F12, kChord | Qt::MetaModifier | Qt::KeypadModifier, cancel));
    EXPECT_TRUE(child<QWidget>("grpOpen")->isHidden());
    EXPECT_FALSE(press(Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier, cancel));
    EXPECT_TRUE(child<QWidget>("grpOpen")->isHidden());

    // F11 with the full chord opens no prompt but shows the protocol group with its list and
    // button, and leaves the tabs as they were.
    EXPECT_FALSE(press(Qt::Key_F11, kChord, cancel));
    EXPECT_FALSE(child<QWidget>("grpOpen")->isHidden());
    EXPECT_TRUE(child<QWidget>("grpOpen")->isVisible());
    EXPECT_TRUE(child<QWidget>("ComboBox1")->isVisible());
    EXPECT_TRUE(child<QWidget>("BitBtn5")->isVisible());
    EXPECT_EQ(shownTabs(), kFirstPageOnly);
}

TEST_F(AccessCodesTest, TheProtocolGroupIsMadeByItsChordWithItsListAndTheUsbControlsNever) {
    start();
    // The group and its list exist only once their chord is pressed.
    for (const char* name : {"grpOpen", "ComboBox1", "cbxUsbDevs"})
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    press(Qt::Key_F11, kChord, [](TfrmInputPswd& prompt) { prompt.reject(); });
    auto* protocols = form->findChild<QComboBox*>(u"ComboBox1"_s);
    ASSERT_NE(protocols, nullptr);
    EXPECT_TRUE(protocols->isVisible());
    // The list holds one entry per protocol title with the first one selected, and the USB device
    // list is never made.
    EXPECT_EQ(protocols->count(), static_cast<int>(form->texts().protocolTitles().size()));
    EXPECT_EQ(protocols->currentIndex(), 0);
    EXPECT_EQ(form->findChild<QWidget*>(u"cbxUsbDevs"_s), nullptr);
}

TEST_F(AccessCodesTest, OtherKeysReachTheFocusedControl) {
    start();
    auto* field = child<QLineEdit>("edt2");
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, u"42"_s);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, u"7"_s);
    // Keys outside the chords still edit the focused field: typing 42, Backspace and 7 leaves 47.
    EXPECT_EQ(field->text(), u"47"_s);
}

TEST_F(AccessCodesTest, ACodeWithoutAReadableHashRevealsNothingAndIsReportedAtStart) {
    // A plain code stored where a hash belongs is unreadable, and the other two keys are missing,
    // so all three codes are named in one warning at start.
    writeFile(u"KQ3.ini"_s, "[Device]\nPassword=480913\n[AccessCodes]\nFull=MODE4826153\n");
    start();
    const std::optional<ShownBox> warning = runPostedEventsClosingBoxes();
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->icon, QMessageBox::Warning);
    EXPECT_TRUE(warning->text.contains(u"Full, Factory, Download"_s))
        << warning->text.toStdString();
    enterCode(u"MODE4826153"_s);
    enterCode(u"WIDE"_s);
    // With no readable hash, not even the code written in the file reveals a page.
    EXPECT_EQ(shownTabs(), kFirstPageOnly);
    EXPECT_FALSE(runPostedEventsClosingBoxes().has_value()) << "said once, at start";
}

} // namespace
