/*
 * Checks the text helpers against real Qt widgets. ownedComponents lists a window's named
 * descendants depth first. controlText and setControlText read and write the text that belongs to
 * each kind of control, and the hint helpers put a tab page's hint on its tab. Each test builds
 * its widgets under a stack QWidget, whose destruction deletes them.
 */
#include "app/Panel.h"
#include "app/RadioGroup.h"
#include "text/ControlTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Creates the widget under parent, or unowned when parent is null, and names it. Names matter
// because ownedComponents reports objectName values.
template <class Widget> Widget* named(QWidget* parent, const QString& name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

TEST(ControlTexts, WalksNamedComponentsDepthFirstAndStaysOutOfOtherWindows) {
    QWidget window;
    named<QLabel>(&window, u"a"_s);
    // This holder has no name, so it is missing from the expected list, yet its named child b is
    // listed. An unnamed widget is walked through but not reported.
    auto* unnamedHolder = new QWidget(&window);
    named<QPushButton>(unnamedHolder, u"b"_s);
    auto* tabs = named<QTabWidget>(&window, u"tabs"_s);
    auto* page1 = named<QWidget>(nullptr, u"p1"_s);
    named<QLineEdit>(page1, u"e1"_s);
    tabs->addTab(page1, u"Page 1"_s);
    // addTab reparents the pages into the tab widget, yet they follow tabs in order: p1, then its
    // child e1, then p2.
    tabs->addTab(named<QWidget>(nullptr, u"p2"_s), u"Page 2"_s);
    named<RadioGroup>(&window, u"rg"_s)->setItems({u"x"_s, u"y"_s});
    // The QDialog is a separate window, so neither it nor its button inDialog appears in the list.
    auto* dialog = named<QDialog>(&window, u"dialog"_s);
    named<QPushButton>(dialog, u"inDialog"_s);

    QStringList names;
    for (const QObject* component : kq3::ownedComponents(&window)) {
        names.append(component->objectName());
    }
    EXPECT_EQ(names, (QStringList{u"a"_s, u"b"_s, u"tabs"_s, u"p1"_s, u"e1"_s, u"p2"_s, u"rg"_s}));
}

struct TextCase {
    const char* kind;
    QWidget* control;
    QString expected;
};

TEST(ControlTexts, CurrentTextDependsOnTheKindOfControl) {
    QWidget window;
    auto* label = new QLabel(u"L"_s, &window);
    auto* button = new QPushButton(u"P"_s, &window);
    auto* radio = new QRadioButton(u"R"_s, &window);
    auto* check = new QCheckBox(u"C"_s, &window);
    auto* group = new QGroupBox(u"G"_s, &window);
    auto* panel = new Panel(&window);
    panel->setCaption(u"Pn"_s);
    auto* edit = new QLineEdit(u"E"_s, &window);
    auto* editable = new QComboBox(&window);
    editable->setEditable(true);
    editable->addItems({u"1"_s, u"2"_s});
    editable->setEditText(u"typed"_s);
    auto* fixed = new QComboBox(&window);
    fixed->addItems({u"x"_s, u"y"_s});
    fixed->setCurrentIndex(1);
    auto* unselected = new QComboBox(&window);
    unselected->addItems({u"x"_s});
    unselected->setCurrentIndex(-1);
    auto* memo = new QPlainTextEdit(u"line"_s, &window);
    auto* tabs = new QTabWidget(&window);
    auto* page = new QWidget;
    tabs->addTab(page, u"Tab"_s);
    auto* radioGroup = new RadioGroup(&window);
    radioGroup->setItems({u"item"_s});

    // A case expecting an empty string is a control without text of its own, such as a page
    // control, a progress bar or a radio group's caption. The loop below does not write those
    // back.
    const std::vector<TextCase> cases{
        {"label", label, u"L"_s},
        {"button", button, u"P"_s},
        {"radio button", radio, u"R"_s},
        {"check box", check, u"C"_s},
        {"group box", group, u"G"_s},
        {"panel", panel, u"Pn"_s},
        {"edit", edit, u"E"_s},
        {"editable list", editable, u"typed"_s},
        {"fixed list", fixed, u"y"_s},
        {"fixed list without selection", unselected, u""_s},
        {"memo", memo, u"line"_s},
        {"tab page", page, u"Tab"_s},
        {"page control", tabs, u""_s},
        {"progress bar", new QProgressBar(&window), u""_s},
        {"radio group's own caption", radioGroup, u""_s},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(kq3::controlText(c.control), c.expected) << c.kind;
        // The text is written back lowercased and compared without case, because a fixed list
        // picks the item whose name matches regardless of case and keeps that item's spelling.
        if (!c.expected.isEmpty()) {
            kq3::setControlText(c.control, c.expected.toLower());
            EXPECT_EQ(kq3::controlText(c.control).toLower(), c.expected.toLower()) << c.kind;
        }
    }
}

TEST(ControlTexts, AFixedListPicksTheItemNamedAndKeepsItsChoiceOtherwise) {
    QComboBox list;
    list.addItems({u"Zero"_s, u"One"_s, u"Two"_s});
    // "two" matches item "Two" regardless of case, which gives index 2. The unknown "three" leaves
    // index 2 selected instead of clearing the choice.
    kq3::setControlText(&list, u"two"_s);
    EXPECT_EQ(list.currentIndex(), 2);
    kq3::setControlText(&list, u"three"_s);
    EXPECT_EQ(list.currentIndex(), 2);
}

TEST(ControlTexts, ATabPagesHintIsItsTabsToolTip) {
    QTabWidget tabs;
    auto* page = new QWidget;
    tabs.addTab(page, u"Tab"_s);
    // A tab page's hint becomes its tab's tool tip in the tab widget, and controlHint reads it
    // back from there. Any other widget uses its own tool tip.
    kq3::setControlHint(page, u"about the page"_s);
    EXPECT_EQ(tabs.tabToolTip(0), u"about the page"_s);
    EXPECT_EQ(kq3::controlHint(page), u"about the page"_s);
    QPushButton button;
    kq3::setControlHint(&button, u"press"_s);
    EXPECT_EQ(button.toolTip(), u"press"_s);
}

} // namespace
