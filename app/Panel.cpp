/*
 * A QFrame that can paint a centred caption over itself and keeps its background colour in the
 * palette's Window role.
 */
#include "app/Panel.h"

#include <QPainter>

Panel::Panel(QWidget* parent) : QFrame(parent) {}

void Panel::setCaption(const QString& caption) {
    caption_ = caption;
    // Repaints so the new caption shows at once.
    update();
}

QColor Panel::color() const {
    return palette().color(QPalette::Window);
}

void Panel::setColor(const QColor& color) {
    QPalette colored = palette();
    colored.setColor(QPalette::Window, color);
    setPalette(colored);
    // Without auto-fill the Window colour would not be painted behind the frame.
    setAutoFillBackground(true);
}

void Panel::paintEvent(QPaintEvent* event) {
    // The frame is drawn first so the caption lands on top of it.
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

#include "moc_Panel.cpp"
