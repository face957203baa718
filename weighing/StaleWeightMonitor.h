// Greys the weight figures while the box sends no reports although it should:
// the figures stay on screen, but a glance tells they are old. It learns when
// the stream runs and at what rate, when the link closes and when a report
// arrives, and asks the library on a timer whether the link is still there.
//
//   auto* monitor = new kq3::StaleWeightMonitor({ui->lbl3, ui->lbl5}, window);
//   monitor->streamRuns(10);   // after an open, a rate set, a paused command
//   monitor->reportArrived();  // each weight or text weight report
#pragma once

#include "weighing/WeightFreshness.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace kq3 {

class StaleWeightMonitor : public QObject {
public:
    StaleWeightMonitor(std::initializer_list<QWidget*> figures, QObject* parent);

    void streamRuns(int reportsPerSecond);
    void linkClosed();
    void reportArrived();

private:
    // Greys or restores the figures and sets the timer for the next look.
    void check();
    // Greys them once the library saw the link drop.
    void watchLink();

    std::vector<QPointer<QWidget>> figures_;
    WeightFreshness freshness_;
    QTimer freshnessCheck_;
    QTimer linkWatch_; // runs while a link is open
};

} // namespace kq3
