/*
 * A label that shortens text it cannot fit with "…" and shows the full text as a tooltip. isCut is
 * the single test that both the painting and the tooltip rely on.
 */
#include "app/StatusCell.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

StatusCell::StatusCell(QWidget* parent) : QLabel(parent) {}

bool StatusCell::isCut() const {
    // The room is the contents width less the margin on each side. Example: 96 pixels of contents
    // with margin 2 leave 92 pixels for the text.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

bool StatusCell::event(QEvent* event) {
    // The whole text as the hint, only when the cell cuts it; a hint of its
    // own (toolTip()) goes first.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (isCut()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            // Returning true with the event ignored keeps QLabel from showing anything. hideText
            // removes a tooltip left over from when the text was cut.
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void StatusCell::paintEvent(QPaintEvent* event) {
    // Text that fits is painted by QLabel as usual.
    if (!isCut()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // Uses the same margins as isCut, so the shortened text fills exactly the width the test
    // measured.
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(room, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}
