#include "app/TabPage.h"

#include <QApplication>

TabPage::TabPage(QWidget* parent) : QWidget(parent) {
    // Pages are made before the page control takes them; a font given for
    // this class is theirs from the start, so their controls are not laid out
    // again when the page joins its window.
    if (const QFont pageFont = QApplication::font(this); pageFont != QApplication::font()) {
        setFont(pageFont);
    }
}

bool TabPage::measured() const {
    if (shown_ || !isHidden()) {
        return true;
    }
    askedForNoRoom_ = true;
    return false;
}

QSize TabPage::sizeHint() const {
    return measured() ? QWidget::sizeHint() : QSize(0, 0);
}

QSize TabPage::minimumSizeHint() const {
    return measured() ? QWidget::minimumSizeHint() : QSize(0, 0);
}

void TabPage::showEvent(QShowEvent* event) {
    shown_ = true;
    if (askedForNoRoom_) {
        askedForNoRoom_ = false;
        updateGeometry();
    }
    QWidget::showEvent(event);
}

#include "moc_TabPage.cpp"
