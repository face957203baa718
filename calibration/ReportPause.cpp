/*
 * Disables a command's button for one scope and builds the stream pause from the password as a
 * standard string.
 */
#include "calibration/ReportPause.h"

#include <utility>

namespace kq3 {

DisabledButton::DisabledButton(QWidget* button) : button_(button) {
    if (button_)
        button_->setEnabled(false);
}

DisabledButton::~DisabledButton() {
    // The QPointer reads null once the button is destroyed, so a deleted button is never touched.
    if (button_)
        button_->setEnabled(true);
}

ReportPause::ReportPause(QWidget* button, const QByteArray& password,
                         std::function<void(int)> streamRuns)
    : button_(button), pause_(password.toStdString(), std::move(streamRuns)) {}

} // namespace kq3
