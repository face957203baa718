// The key chords of the main window: the access-code prompt that reveals the
// hidden pages, and the chord that reveals the protocol group.
#include "app/Unit1.h"
#include "app/uInputPswd.h"
#include "ui_Unit1.h"

namespace {

// Only the presence of all three counts; other modifiers held too do not matter.
bool ctrlAltShiftHeld(Qt::KeyboardModifiers modifiers) {
    constexpr Qt::KeyboardModifiers chord =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    return (modifiers & chord) == chord;
}

} // namespace

void TForm1::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (!ctrlAltShiftHeld(shift))
        return;
    if (key == Qt::Key_F12) {
        key = 0;
        const QString typed = TfrmInputPswd::prompt(texts_.message(kq3::Message::EnterPassword),
                                                    texts_.message(kq3::Message::Password), this);
        if (const std::optional<kq3::AccessCode> code = accessCodeHashes_.match(typed))
            reveal(*code);
    } else if (key == Qt::Key_F11) {
        key = 0;
        ui->grpOpen->show();
    }
}

// What a code reveals stays shown for the rest of the run; codes accumulate.
void TForm1::reveal(kq3::AccessCode code) {
    switch (code) {
    case kq3::AccessCode::Full:
        for (int page = 1; page < ui->pgc1->count(); ++page)
            ui->pgc1->setTabVisible(page, true);
        ui->btn12->show();
        ui->btn13->show();
        ui->pnl2->show();
        break;
    case kq3::AccessCode::Factory:
        ui->pgc1->setTabVisible(ui->pgc1->indexOf(ui->ts3), true);
        ui->pgc1->setTabVisible(ui->pgc1->indexOf(ui->ts5), true);
        break;
    case kq3::AccessCode::Download:
        ui->pgc1->setTabVisible(ui->pgc1->indexOf(ui->ts5), true);
        break;
    }
}

bool TForm1::ts4TabShown() const {
    return ui->pgc1->isTabVisible(ui->pgc1->indexOf(ui->ts4));
}
