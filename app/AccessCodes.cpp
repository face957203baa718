// The key chords of the main window: the access-code prompt that reveals the
// hidden pages, and the chord that reveals the protocol group.
#include "app/Unit1.h"
#include "app/uInputPswd.h"
#include "ui_FactoryPage.h"
#include "ui_OtherSettingsPage.h"
#include "ui_ProtocolGroup.h"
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
        protocolGroup(); // makes grpOpen_
        grpOpen_->show();
    }
}

// What a code reveals stays shown for the rest of the run; codes accumulate.
void TForm1::reveal(kq3::AccessCode code) {
    switch (code) {
    case kq3::AccessCode::Full:
        for (QWidget* page : {ui->ts2, ui->ts3, ui->ts4, ui->ts5})
            showTab(page);
        otherSettingsPage().btn12->show();
        otherSettingsPage().btn13->show();
        factoryPage().pnl2->show();
        break;
    case kq3::AccessCode::Factory:
        showTab(ui->ts3);
        showTab(ui->ts5);
        break;
    case kq3::AccessCode::Download:
        showTab(ui->ts5);
        break;
    }
}

bool TForm1::ts4TabShown() const {
    return ui->pgc1->isTabVisible(ui->pgc1->indexOf(ui->ts4));
}
