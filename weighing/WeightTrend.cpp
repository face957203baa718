/*
 * Creates the trend window and its opening action, both parented to the main window, and passes
 * reports and language changes straight to the window; the TForm1 methods make the trend, connect
 * the action to showing it, and relay the language.
 */
#include "weighing/WeightTrend.h"

#include "app/Unit1.h"
#include "ui_Unit1.h"
#include "weighing/WeightTrendWindow.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace kq3 {

WeightTrend::WeightTrend(QWidget* mainWindow, std::initializer_list<QWidget*> panels)
    : QObject(mainWindow), window_(new WeightTrendWindow(mainWindow)),
      action_(new QAction(u"重量趋势…"_s, mainWindow)) {
    action_->setObjectName(u"actWeightTrend"_s);
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    action_->setShortcutVisibleInContextMenu(true);
    // On the window itself the shortcut works whatever control has the focus.
    mainWindow->addAction(action_);
    // The panels' labels and buttons pass a right click on to their panel.
    for (QWidget* panel : panels) {
        panel->addAction(action_);
        // With ActionsContextMenu a right click on the panel lists the panel's actions as its
        // context menu, the trend action among them.
        panel->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

void WeightTrend::addReport(const WeightReport& report, const QString& unitTitle) {
    window_->addReport(report, unitTitle);
}

void WeightTrend::applyLanguage(const LanguageLoader& loader) {
    window_->applyLanguage(loader);
}

void WeightTrend::show() {
    // Only the minimized flag is cleared, so a window that was maximized comes back maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace kq3

void TForm1::createWeightTrend() {
    weightTrend_ = new kq3::WeightTrend(this, {ui->Panel4, ui->pnl5});
    connect(weightTrend_->action(), &QAction::triggered, this, &TForm1::actWeightTrendExecute);
}

void TForm1::applyLanguageToWeightTrend() {
    weightTrend_->applyLanguage(*language_);
}

void TForm1::actWeightTrendExecute() {
    weightTrend_->show();
}
