// How the language file sees a window: the components the window owns, in a
// fixed order, and what the current text and the hint of each control are.
#pragma once

#include <QString>

#include <vector>

class QObject;
class QWidget;

namespace kq3 {

// The named objects inside `window`, depth first in creation order, a tab
// widget's pages in tab order. Other windows parented to it (dialogs) are not
// entered, nor are Qt's own helper objects (names starting with "qt_").
std::vector<QObject*> ownedComponents(QWidget* window);

// The current text of a control: the caption of tab pages, labels, buttons,
// radio buttons, panels (their "caption" property) and group boxes; the typed text of edits and
// editable lists; the selected item's text of fixed lists (empty with none selected); the lines of
// memos. Every other widget has empty text.
QString controlText(const QWidget* control);
// Sets what controlText() reads. A fixed list selects the first item whose
// text matches regardless of case and keeps its selection when none does.
void setControlText(QWidget* control, const QString& text);

// The hint: the tab's tool tip for a tab page, else the widget's tool tip.
QString controlHint(const QWidget* control);
void setControlHint(QWidget* control, const QString& hint);

} // namespace kq3
