// The weight figures greyed while the box sends no reports although it should:
// the figures stay on screen, but a glance tells they are old.
#include "app/Unit1.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

#include <QTimer>

#include <chrono>

namespace {

using Clock = kq3::WeightFreshness::Clock;
using namespace std::chrono_literals;

// How often the window asks the library whether the link is still there: a
// box streaming once a second would otherwise be taken for gone only after
// three seconds.
constexpr auto kLinkWatchPeriod = 250ms;

} // namespace

void TForm1::weightStreamRuns(int reportsPerSecond) {
    weightFreshness_.streamRuns(reportsPerSecond, Clock::now());
    checkWeightFreshness();
    if (!linkWatch_) {
        linkWatch_ = new QTimer(this);
        connect(linkWatch_, &QTimer::timeout, this, &TForm1::watchLink);
    }
    linkWatch_->start(kLinkWatchPeriod);
}

void TForm1::weightLinkClosed() {
    weightFreshness_.linkClosed();
    checkWeightFreshness();
    if (linkWatch_)
        linkWatch_->stop();
}

void TForm1::watchLink() {
    if (__WegrixLinkState() != WG_LINK_LOST)
        return;
    weightFreshness_.linkLost();
    checkWeightFreshness();
}

void TForm1::weightReportArrived() {
    weightFreshness_.reportArrived(Clock::now());
    checkWeightFreshness();
}

void TForm1::checkWeightFreshness() {
    const Clock::time_point now = Clock::now();
    // A disabled label is drawn in the style's greyed text colour.
    const bool fresh = !weightFreshness_.isStale(now);
    for (QWidget* figure : {static_cast<QWidget*>(ui->lbl3), static_cast<QWidget*>(ui->lbl5),
                            static_cast<QWidget*>(ui->lbl7), static_cast<QWidget*>(ui->NeoNumLED)})
        figure->setEnabled(fresh);

    if (!weightFreshnessCheck_) {
        weightFreshnessCheck_ = new QTimer(this);
        weightFreshnessCheck_->setSingleShot(true);
        connect(weightFreshnessCheck_, &QTimer::timeout, this, &TForm1::checkWeightFreshness);
    }
    const auto due = weightFreshness_.staleAt();
    if (!fresh || !due) {
        weightFreshnessCheck_->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    weightFreshnessCheck_->start(wait);
}
