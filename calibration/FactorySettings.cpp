// Factory settings: capacity, precision class, wind-resistance level, country
// code, factory mode, software unlock, lead seals, clearing all parameters and
// the anti-drop repair.
#include "app/Unit1.h"
#include "calibration/FactoryBracket.h"
#include "calibration/ReportPause.h"
#include "calibration/SealRecordText.h"
#include "device/HandlerGuard.h"
#include "device/ListSelection.h"
#include "ui_FactoryPage.h"
#include "ui_OtherSettingsPage.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

using kq3::Message;
using kq3::ReportPause;

void TForm1::btn14Click() {
    const QByteArray pw = passwordBytes();
    const ReportPause pause(otherSettingsPage().btn14, pw, streamRateListener());
    // The capacity's row of the table is sent, not its grams.
    const std::int32_t capacityRow = otherSettingsPage().cbb3->currentIndex();
    appendResult(__FullWeightf(capacityRow, pw.constData()), Message::CapacitySelected,
                 Message::CapacitySelectFailed);
}

void TForm1::btn15Click() {
    const QByteArray pw = passwordBytes();
    const ReportPause pause(otherSettingsPage().btn15, pw, streamRateListener());
    const std::int32_t precisionRow = otherSettingsPage().cbb4->currentIndex();
    appendResult(__PrecisionValue(precisionRow, pw.constData()), Message::PrecisionSelected,
                 Message::PrecisionSelectFailed);
}

void TForm1::btnSetWindLevelClick() {
    // The items are "0".."3", so the index is the level.
    appendResult(
        __SetWindLevel(factoryPage().cbxWindLevel->currentIndex(), passwordBytes().constData()),
        Message::WindLevelSet, Message::WindLevelSetFailed);
}

void TForm1::btnGetOpBoxCountryCodeClick() {
    // The code itself arrives as a report inside the call and writes its own line.
    appendCaptionResult(otherSettingsPage().btnGetOpBoxCountryCode,
                        __GetOpBoxCountryCode(passwordBytes().constData()));
}

void TForm1::btnSetOpBoxCountryCodeClick() {
    // -1 while no item is selected, even though the box shows a text.
    const std::int32_t country = kq3::selectedItemIndex(otherSettingsPage().cbxOpBoxCountryCode);
    appendCaptionResult(otherSettingsPage().btnSetOpBoxCountryCode,
                        __SetOpBoxCountryCode(country, passwordBytes().constData()));
}

void TForm1::btn18Click() {
    appendResult(__LoginfactoryMode(passwordBytes().constData()), Message::FactoryModeEntered,
                 Message::FactoryModeEnterFailed);
}

void TForm1::btn19Click() {
    appendResult(__LogoutfactoryMode(passwordBytes().constData()), Message::FactoryModeLeft,
                 Message::FactoryModeLeaveFailed);
}

void TForm1::BitBtn2Click() {
    appendCaptionResult(otherSettingsPage().BitBtn2, __UnlockSafe(passwordBytes().constData()));
}

void TForm1::BitBtn1Click() {
    appendCaptionResult(otherSettingsPage().BitBtn1, __lockSafe(passwordBytes().constData()));
}

void TForm1::btn20Click() {
    appendSealResult(otherSettingsPage().btn20, __Getleadinfo(passwordBytes().constData()));
}

void TForm1::btn21Click() {
    appendSealResult(otherSettingsPage().btn21, __GetleadinfoEx(passwordBytes().constData()));
}

void TForm1::btn23Click() {
    appendCaptionResult(otherSettingsPage().btn23, __Clearparameter(passwordBytes().constData()));
}

void TForm1::BitBtn4Click() {
    kq3::runGuarded([this] {
        const QByteArray pw = passwordBytes();
        // Unlike the calibration, a refused unlock ends the repair too.
        const kq3::FactoryBracket bracket(
            factoryPage().BitBtn4, pw, [this] { return ts4TabShown(); },
            kq3::FactoryBracket::UnlockFailure::EndsCommand, streamRateListener());
        if (!bracket.isOpen()) {
            appendFailureLine(texts_.message(Message::Failure)); // the word alone, no caption
            return;
        }
        appendCaptionResult(factoryPage().BitBtn4, __Rehab(pw.constData()));
    });
}

// The line reads as any caption line; the record the library fetched rides on
// it as its tooltip, since no report carries seal data to the memo.
void TForm1::appendSealResult(const QAbstractButton* button, bool fetched) {
    if (!fetched) {
        appendFailureLine(captionResult(button, false));
        return;
    }
    WgSealRecord record{};
    appendLine(captionResult(button, true),
               __WegrixLastSealRecord(&record) ? kq3::describeSealRecord(record) : QString());
}
