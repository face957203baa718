/*
 * Shows the error plot in a widget. setTexts and show store copies of their arguments and call
 * update; paintEvent then redraws from those copies with drawErrorPlot.
 */
#include "verification/ErrorPlotView.h"

#include "verification/ErrorPlot.h"

#include <QPainter>

namespace kq3::verification {

ErrorPlotView::ErrorPlotView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(420, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ErrorPlotView::setTexts(const VerificationTexts& texts) {
    texts_ = texts;
    update();
}

void ErrorPlotView::show(const Plan& plan, const std::vector<PointResult>& points) {
    plan_ = plan;
    points_ = points;
    update();
}

void ErrorPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Until show has supplied a plan, only the background is filled. The plot is inset by 4 pixels
    // on each side.
    if (plan_)
        drawErrorPlot(painter, QRectF(rect()).adjusted(4, 4, -4, -4), *plan_, points_, texts_);
}

} // namespace kq3::verification
