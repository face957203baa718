// The weight trend of the live display: a window of its own, opened from the
// context menu of either weight panel or with Ctrl+T anywhere on the main
// window. It is made with the window, so the reports of the last minutes are
// there to see when it opens.
#include "app/Unit1.h"
#include "ui_Unit1.h"
#include "weighing/WeightTrendWindow.h"

#include <QAction>

using namespace Qt::StringLiterals;

void TForm1::createWeightTrend() {
    weightTrend_ = new kq3::WeightTrendWindow(this);

    actWeightTrend_ = new QAction(u"重量趋势…"_s, this);
    actWeightTrend_->setObjectName(u"actWeightTrend"_s);
    actWeightTrend_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    actWeightTrend_->setShortcutVisibleInContextMenu(true);
    // On the window itself the shortcut works whatever control has the focus.
    addAction(actWeightTrend_);
    // The panels' labels and buttons pass a right click on to their panel.
    for (QWidget* panel : {static_cast<QWidget*>(ui->Panel4), static_cast<QWidget*>(ui->pnl5)}) {
        panel->addAction(actWeightTrend_);
        panel->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    connect(actWeightTrend_, &QAction::triggered, this, &TForm1::actWeightTrendExecute);
}

void TForm1::actWeightTrendExecute() {
    weightTrend_->setWindowState(weightTrend_->windowState() & ~Qt::WindowMinimized);
    weightTrend_->show();
    weightTrend_->raise();
    weightTrend_->activateWindow();
}
