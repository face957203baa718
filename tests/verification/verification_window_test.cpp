// The verification window as the main window opens it, against the recording
// fake: reachable from the operation page only, made when first opened, and
// planned from what the status, version and identification told of the box.
#include "support/main_window_fixture.h"
#include "verification/VerificationWindow.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using kq3::verification::VerificationWindow;

namespace {

// open() triggers the menu action and then looks the window up among the form's children, so once
// the window exists it returns the same window each time; in() finds a named widget inside it and
// records a failure when the widget is missing.
class VerificationWindowTest : public MainWindowTest {
protected:
    VerificationWindow* open() {
        auto* action = form->findChild<QAction*>(u"actVerification"_s);
        EXPECT_NE(action, nullptr);
        action->trigger();
        auto* window = form->findChild<VerificationWindow*>();
        EXPECT_NE(window, nullptr);
        return window;
    }
    template <class Widget> Widget* in(VerificationWindow* window, const char* name) {
        auto* found = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(VerificationWindowTest, TheOperationPageOffersItAndNothingElseOpensIt) {
    start();
    auto* action = form->findChild<QAction*>(u"actVerification"_s);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), u"检定…"_s);
    EXPECT_EQ(action->shortcut(), QKeySequence(u"Ctrl+Shift+V"_s));
    EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut)
        << "only while the operation page has the focus";
    // The action must be among the page's actions and the page must show its actions as the
    // context menu, which is how the page offers it.
    auto* page = child<QWidget>("ts2");
    EXPECT_TRUE(page->actions().contains(action));
    EXPECT_EQ(page->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* tabs = child<QTabWidget>("pgc1");
    // Even though the page is hidden, the action belongs to it.
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(page))) << "hidden until an access code";
    // The other panels must not carry the action, so it cannot be reached from them.
    for (const char* panel : {"Panel4", "pnl5"})
        EXPECT_FALSE(child<QWidget>(panel)->actions().contains(action)) << panel;
    // Nothing here has triggered the action, so the window must not exist yet.
    EXPECT_EQ(form->findChild<VerificationWindow*>(), nullptr) << "made when first opened";
}

TEST_F(VerificationWindowTest, WithoutAStatusReportTheClassAndEAreTyped) {
    start();
    VerificationWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Without a status report the box's rows are unknown, so the option to use them is off and the
    // division has to be typed.
    EXPECT_FALSE(in<QCheckBox>(window, "chkBoxRows")->isEnabled());
    EXPECT_TRUE(in<QLineEdit>(window, "edtDivision")->isEnabled());
    EXPECT_EQ(in<QLabel>(window, "lblNotice")->text(),
              window->texts()[kq3::verification::VerificationText::NoStatus]);
    // The default plan for the default 30 kg capacity: a load at each quarter, with three repeats.
    EXPECT_EQ(in<QLineEdit>(window, "edtLoads")->text(), u"0, 7.5, 15, 22.5, 30"_s);
    EXPECT_EQ(in<QSpinBox>(window, "spnRepeatCount")->value(), 3);
}

TEST_F(VerificationWindowTest, TheBoxsRowsAndIdentityComeFromItsReports) {
    start();
    wegrix_fake::setHardwareId("OPBOX-HW21-000001");
    // 6 Kg (row 5), precision row 5 (6000 e: e = 1 g), gravity 9.7936.
    form->OnOpBoxInfoReport(0, 0, 0, 5, 5, 9793600);
    // The version number 1203 is shown with a dot after its first digit, followed by the date.
    form->OnVersionReport(u"1203"_s, 2024, 3, 18);
    VerificationWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(in<QCheckBox>(window, "chkBoxRows")->isChecked());
    // With the rows known, the division comes from the box and cannot be edited.
    EXPECT_FALSE(in<QLineEdit>(window, "edtDivision")->isEnabled());
    EXPECT_EQ(in<QLineEdit>(window, "edtCapacity")->text(), u"6"_s);
    EXPECT_EQ(in<QLineEdit>(window, "edtDivision")->text(), u"1"_s);
    // Loads at each quarter of the 6 kg capacity.
    EXPECT_EQ(in<QLineEdit>(window, "edtLoads")->text(), u"0, 1.5, 3, 4.5, 6"_s);
    const QString box = in<QLabel>(window, "lblBox")->text();
    for (const QString& expected :
         {u"OPBOX-HW21-000001"_s, u"1.203  2024-3-18"_s, u"6Kg"_s, u"9.793600"_s})
        EXPECT_TRUE(box.contains(expected))
            << expected.toStdString() << " in " << box.toStdString();
    EXPECT_TRUE(in<QLabel>(window, "lblNotice")->text().isEmpty());

    // A plan typed by hand stays when the window opens again for the same box.
    in<QLineEdit>(window, "edtLoads")->setText(u"0, 3, 6"_s);
    window->close();
    // open() finds the same window, so `window` still points at it and shows the text typed before
    // closing.
    open();
    EXPECT_EQ(in<QLineEdit>(window, "edtLoads")->text(), u"0, 3, 6"_s);
}

} // namespace
