// The main window's side of the verification run: the action that opens the
// verification window from the operation page (its context menu, or
// Ctrl+Shift+V while the page has the focus), what the tool knows of the box
// when it opens, and the weight reports it is fed.
#include "app/Unit1.h"
#include "calibration/SealRecordText.h"
#include "rules/CapacityTable.h"
#include "text/Gbk.h"
#include "text/LanguageLoader.h"
#include "ui_Unit1.h"
#include "verification/BoxKnowledge.h"
#include "verification/VerificationWindow.h"
#include "wegrix/include/wegrix.h"

#include <QAction>

using namespace Qt::StringLiterals;

void TForm1::createVerification() {
    auto* action = new QAction(u"检定…"_s, this);
    action->setObjectName(u"actVerification"_s);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(true);
    // The page is reachable only once its tab is revealed, and so is the action.
    ui->ts2->addAction(action);
    ui->ts2->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(action, &QAction::triggered, this, &TForm1::actVerificationExecute);
}

kq3::verification::BoxKnowledge TForm1::boxKnowledge() const {
    kq3::verification::BoxKnowledge box;
    kq3::verification::BoxIdentity& id = box.identity;
    if (const char* text = nullptr; __WegrixLastHardwareId(&text) && text != nullptr)
        id.hardwareId = kq3::fromGbk(QByteArrayView(text));
    id.version = QString::fromStdString(readings_.version());
    if (WgSealRecord record{}; __WegrixLastSealRecord(&record))
        id.sealRecord = kq3::describeSealRecord(record);
    if (readings_.capacityGrams() != 0)
        id.capacity = kq3::capacityLabel(readings_.capacityGrams());
    if (const auto row = readings_.precisionRow()) {
        const auto& rows = texts_.precisionClasses();
        if (*row >= 0 && *row < static_cast<int>(rows.size()))
            id.precision = rows[static_cast<std::size_t>(*row)];
        box.precisionRow = *row;
    }
    if (readings_.gravity() != 0)
        id.gravity = QString::number(readings_.gravity(), 'f', 6);
    box.capacityRow = readings_.scaleType();
    return box;
}

void TForm1::actVerificationExecute() {
    if (verification_ == nullptr) {
        verification_ = new kq3::verification::VerificationWindow(this);
        if (language_)
            verification_->applyLanguage(*language_);
    }
    verification_->setBox(boxKnowledge());
    verification_->setWindowState(verification_->windowState() & ~Qt::WindowMinimized);
    verification_->show();
    verification_->raise();
    verification_->activateWindow();
}

void TForm1::verificationReport(const kq3::WeightReport& report) {
    if (verification_ != nullptr)
        verification_->addReport(report);
}
