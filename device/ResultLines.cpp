// The result lines every command writes to the log memo, and the typed link
// settings several commands read.
#include "app/Unit1.h"
#include "device/NumberParsing.h"
#include "text/Gbk.h"
#include "ui_Unit1.h"

void TForm1::appendLine(const QString& line) {
    ui->mmo1->appendPlainText(line);
}

void TForm1::appendResult(bool ok, kq3::Message success, kq3::Message failure) {
    appendLine(texts_.message(ok ? success : failure));
}

QByteArray TForm1::passwordBytes() const {
    return kq3::toGbk(devicePassword_);
}

std::int32_t TForm1::typedBaudRate() const {
    return kq3::parseInteger(ui->cbb2->currentText());
}

QByteArray TForm1::typedPortName() const {
    return kq3::toGbk(ui->cbb1->currentText());
}
