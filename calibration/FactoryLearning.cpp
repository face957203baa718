// The factory learning procedures (zero, full weight, 2/5 range, linearity)
// and the temperature-compensation commands. Learning runs with the weight
// stream paused; factory mode and the unlock they need are the technician's,
// set on the other-settings page.
#include "app/Unit1.h"
#include "calibration/ReportPause.h"
#include "device/HandlerGuard.h"
#include "rules/NumberParsing.h"
#include "ui_OperationPage.h"
#include "ui_OtherSettingsPage.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

using kq3::Message;
using kq3::ReportPause;

void TForm1::btn12Click() {
    const QByteArray pw = passwordBytes();
    const ReportPause pause(otherSettingsPage().btn12, pw, streamRateListener());
    appendResult(__ZeroStudy(pw.constData()), Message::ZeroLearnt, Message::ZeroLearningFailed);
}

void TForm1::btn13Click() {
    const QByteArray pw = passwordBytes();
    const ReportPause pause(otherSettingsPage().btn13, pw, streamRateListener());
    appendResult(__FullWeightStudy(pw.constData()), Message::FullWeightLearnt,
                 Message::FullWeightLearningFailed);
}

void TForm1::btn22Click() {
    const QByteArray pw = passwordBytes();
    const ReportPause pause(otherSettingsPage().btn22, pw, streamRateListener());
    appendCaptionResult(otherSettingsPage().btn22, __study25weight(pw.constData()));
}

void TForm1::btn27Click() {
    appendCaptionResult(otherSettingsPage().btn27, __LinearityStudy(passwordBytes().constData()));
}

void TForm1::btn16Click() {
    appendResult(__ClearTemperatureValue(passwordBytes().constData()),
                 Message::TemperatureValuesCleared, Message::TemperatureValuesClearFailed);
}

void TForm1::btn17Click() {
    kq3::runGuarded([this] {
        // A typed text that is not a whole number ends the command before any call.
        const std::int32_t value = kq3::parseInteger(operationPage().etse2->text());
        appendResult(__TemperatureExpiation(value, passwordBytes().constData()),
                     Message::CompensationSwitched, Message::CompensationSwitchFailed);
    });
}

void TForm1::btn25Click() {
    // The table itself arrives as a report inside the call and writes its own lines.
    appendCaptionResult(otherSettingsPage().btn25, __Temperatureex(passwordBytes().constData()));
}
