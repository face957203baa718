#include "download/DownloadProgressBar.h"

#include <QApplication>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>

namespace kq3 {

namespace {

// The window's style, but a bar with an empty range is drawn as one at the
// start of a range of one: empty, and with no busy animation to run.
class EmptyRangeStyle : public QProxyStyle {
public:
    explicit EmptyRangeStyle(QObject* parent) : QProxyStyle(QApplication::style()->name()) {
        setParent(parent);
    }

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        // Some styles watch a bar's events to animate an empty range.
        if (qobject_cast<QProgressBar*>(widget))
            widget->removeEventFilter(baseStyle());
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (bar && bar->minimum == bar->maximum) {
            QStyleOptionProgressBar empty(*bar);
            empty.minimum = 0;
            empty.maximum = 1;
            empty.progress = 0;
            QProxyStyle::drawControl(element, &empty, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void showDownloadProgress(QProgressBar& bar, std::int32_t current, std::int32_t total) {
    if (dynamic_cast<EmptyRangeStyle*>(bar.style()) == nullptr)
        bar.setStyle(new EmptyRangeStyle(&bar)); // owned by the bar
    bar.setMaximum(total);
    bar.setValue(current);
}

} // namespace kq3
