/*
 * Hands every key press aimed at one window's widgets to a handler before the widget sees it, and
 * swallows the press when the handler sets the key to 0.
 */
#include "app/KeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace kq3 {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
    // A filter on the application sees presses sent straight to child controls, which a filter on
    // the window alone would not.
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = keyEvent->key();
    handler_(key, keyEvent->modifiers());
    // Only a zeroed key consumes the event; any other value lets the event through with its
    // original key.
    return key == 0;
}

} // namespace kq3
