#include "calibration/ReportPause.h"

#include "wegrix/include/wegrix.h"

#include <utility>

namespace kq3 {

ReportPause::ReportPause(QWidget* button, QByteArray password)
    : button_(button), password_(std::move(password)) {
    // A disabled button cannot start the command a second time meanwhile.
    if (button_)
        button_->setEnabled(false);
    __Frequency(0, password_.constData());
}

ReportPause::~ReportPause() {
    __Frequency(kRateAfterPause, password_.constData());
    if (button_)
        button_->setEnabled(true);
}

} // namespace kq3
