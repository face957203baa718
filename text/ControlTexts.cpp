/*
 * Lists the named objects a window owns and reads or sets the text and tool tip of a single
 * control. collectComponents and visitComponent call each other to walk the object tree depth
 * first. Separate windows and objects named "qt_…" are skipped together with everything under
 * them. An unnamed object is not listed, but its children still are. The getters and setters try
 * the kinds of control in the same order: tab page, label, caption property, group box, button,
 * line edit, combo box, plain text edit, text edit. This keeps setControlText writing the same
 * place controlText reads.
 */
#include "text/ControlTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

namespace kq3 {
namespace {

// A panel shows its caption through this property.
constexpr char kCaptionProperty[] = "caption";

// Declared ahead because visitComponent and collectComponents call each other.
void collectComponents(QObject* parent, std::vector<QObject*>& components);

void visitComponent(QObject* object, std::vector<QObject*>& components) {
    // Dialogs and other windows parented here are left out with all their children. The window
    // passed to ownedComponents goes straight to collectComponents, so it is never tested here.
    if (const auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow()) {
        return;
    }
    const QString name = object->objectName();
    if (name.startsWith(QLatin1String("qt_"))) {
        return; // Qt's own helpers and what they hold (scroll bars, tab bar buttons)
    }
    // An unnamed object is left off the list, but the walk still goes into it, so named widgets
    // inside unnamed containers are found.
    if (!name.isEmpty()) {
        components.push_back(object);
    }
    collectComponents(object, components);
}

void collectComponents(QObject* parent, std::vector<QObject*>& components) {
    // A tab widget's pages in tab order: the order of its page stack's children
    // changes whenever another page is raised.
    if (const auto* tabs = qobject_cast<QTabWidget*>(parent)) {
        // Only the pages are entered, in tab index order. The tab widget's other children, such as
        // its page stack and tab bar, are not visited directly, so each page appears once.
        for (int page = 0; page < tabs->count(); ++page) {
            visitComponent(tabs->widget(page), components);
        }
        return;
    }
    for (QObject* child : parent->children()) {
        visitComponent(child, components);
    }
}

// The tab widget whose page `control` is, and the page's index there.
QTabWidget* tabOwning(const QWidget* control, int* index) {
    // A tab widget keeps its pages in an inner stacked widget.
    const QWidget* stack = control->parentWidget();
    // A page's parent is the tab widget's inner stack, and the stack's parent is the tab widget. A
    // widget with no parent, or whose grandparent is not a tab widget, is not a page.
    auto* tabs = stack == nullptr ? nullptr : qobject_cast<QTabWidget*>(stack->parentWidget());
    if (tabs == nullptr) {
        return nullptr;
    }
    *index = tabs->indexOf(const_cast<QWidget*>(control));
    // A widget two levels under a tab widget that is not one of its pages gets index -1 and is
    // treated as an ordinary control.
    return *index < 0 ? nullptr : tabs;
}

} // namespace

std::vector<QObject*> ownedComponents(QWidget* window) {
    std::vector<QObject*> components;
    collectComponents(window, components);
    return components;
}

QString controlText(const QWidget* control) {
    int page = -1;
    if (const QTabWidget* tabs = tabOwning(control, &page)) {
        return tabs->tabText(page);
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    // The caption property is checked before the group box and button cases, so a panel that has
    // it is read through it even if it is also one of those kinds.
    if (const QVariant caption = control->property(kCaptionProperty); caption.isValid()) {
        return caption.toString();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (const auto* list = qobject_cast<const QComboBox*>(control)) {
        return list->currentText();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control)) {
        return memo->toPlainText();
    }
    if (const auto* memo = qobject_cast<const QTextEdit*>(control)) {
        return memo->toPlainText();
    }
    return {};
}

void setControlText(QWidget* control, const QString& text) {
    int page = -1;
    if (QTabWidget* tabs = tabOwning(control, &page)) {
        tabs->setTabText(page, text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (control->property(kCaptionProperty).isValid()) {
        control->setProperty(kCaptionProperty, text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        // An editable list takes any text. For a fixed list, findText gives -1 when nothing
        // matches, and the current index is then left unchanged.
        if (list->isEditable()) {
            list->setEditText(text);
        } else if (const int item = list->findText(text, Qt::MatchFixedString); item >= 0) {
            list->setCurrentIndex(item);
        }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(text);
    } else if (auto* memo = qobject_cast<QTextEdit*>(control)) {
        memo->setPlainText(text);
    }
}

// A tab page's hint is the tab's tool tip, not the page widget's own tool tip, matching the choice
// setControlHint makes.
QString controlHint(const QWidget* control) {
    int page = -1;
    if (const QTabWidget* tabs = tabOwning(control, &page)) {
        return tabs->tabToolTip(page);
    }
    return control->toolTip();
}

void setControlHint(QWidget* control, const QString& hint) {
    int page = -1;
    if (QTabWidget* tabs = tabOwning(control, &page)) {
        tabs->setTabToolTip(page, hint);
    } else {
        control->setToolTip(hint);
    }
}

} // namespace kq3
