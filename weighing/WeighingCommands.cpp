// The everyday weighing commands: report rate, measurement, zero, tare,
// preset tare, weighing unit, and the buttons of the two weight panels. The
// weights never come back from these calls: the reports they provoke do.
#include "app/Unit1.h"
#include "device/HandlerGuard.h"
#include "rules/NumberParsing.h"
#include "text/Gbk.h"
#include "ui_OperationPage.h"
#include "ui_Unit1.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

void TForm1::btn6Click() {
    kq3::runGuarded([this] {
        const std::int32_t rate = kq3::parseInteger(operationPage().etse1->text());
        const bool ok = __Frequency(rate, passwordBytes().constData());
        appendResult(ok, kq3::Message::RateSet, kq3::Message::RateSetFailed);
        if (ok)
            weightStreamRuns(rate);
    });
}

// On success the measurement itself arrives through the weight report.
void TForm1::btn7Click() {
    if (__Weight(passwordBytes().constData()))
        appendLine(u"..."_s);
    else
        appendFailureLine(texts_.message(kq3::Message::WeightReadFailed));
}

void TForm1::btn8Click() {
    appendResult(__Zero(passwordBytes().constData()), kq3::Message::ZeroSent,
                 kq3::Message::ZeroFailed);
}

void TForm1::btn9Click() {
    appendResult(__Tare(passwordBytes().constData()), kq3::Message::TareSent,
                 kq3::Message::TareFailed);
}

void TForm1::btn10Click() {
    kq3::runGuarded([this] {
        const std::int32_t presetTare = kq3::parseInteger(operationPage().edt2->text());
        appendResult(__Taref(presetTare, passwordBytes().constData()),
                     kq3::Message::PresetTareSwitched, kq3::Message::PresetTareSwitchFailed);
    });
}

void TForm1::btn4Click() {
    appendResult(__SetUnitValue(operationPage().cbb5->currentIndex(), passwordBytes().constData()),
                 kq3::Message::UnitSet, kq3::Message::UnitSetFailed);
}

// The text is the library's: copied at once, shown in a plain box.
void TForm1::btn30Click() {
    const QString weight = kq3::fromGbk(__GetWeightPB());
    QMessageBox box(QMessageBox::NoIcon, kq3::applicationTitle(), weight, QMessageBox::Ok, this);
    box.exec();
}

// tareAllowed is read at the moment of the click: the last text report decides.
void TForm1::btndeTareClick() {
    if (tareAllowed_)
        __udeTare();
}

void TForm1::btnClearClick() {
    __uCleart();
}

// The returned text is copied and not shown.
void TForm1::btn31Click() {
    const QString weight = kq3::fromGbk(__udeWeight());
    Q_UNUSED(weight);
}
