// The window's side of the stale-weight monitor: made with the window over
// the four weight figures, and told by the handlers what the stream does.
#include "app/Unit1.h"
#include "ui_Unit1.h"
#include "weighing/StaleWeightMonitor.h"

void TForm1::createStaleWeightMonitor() {
    staleWeight_ = new kq3::StaleWeightMonitor({ui->lbl3, ui->lbl5, ui->lbl7, ui->NeoNumLED}, this);
}

void TForm1::weightStreamRuns(int reportsPerSecond) {
    staleWeight_->streamRuns(reportsPerSecond);
}

void TForm1::weightLinkClosed() {
    staleWeight_->linkClosed();
}

void TForm1::weightReportArrived() {
    staleWeight_->reportArrived();
}

std::function<void(int)> TForm1::streamRateListener() {
    return [this](int reportsPerSecond) { weightStreamRuns(reportsPerSecond); };
}
