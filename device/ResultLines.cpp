// The result lines every command writes to the log memo, and the typed link
// settings several commands read.
#include "app/MemoLineDetails.h"
#include "app/Unit1.h"
#include "device/NumberParsing.h"
#include "text/Gbk.h"
#include "ui_Unit1.h"

void TForm1::appendLine(const QString& line) {
    ui->mmo1->appendPlainText(line);
}

// Writes the window texts' success or failure message, chosen by the outcome.
void TForm1::appendResult(bool ok, kq3::Message success, kq3::Message failure) {
    appendLine(texts_.message(ok ? success : failure));
}

void TForm1::appendLine(const QString& line, const QString& details) {
    memoLineDetails_->appendLine(line, details);
}

// The button's caption with the message appended directly; no separator is added here.
QString TForm1::captionResult(const QAbstractButton* button, bool ok) const {
    return button->text() + texts_.message(ok ? kq3::Message::Success : kq3::Message::Failure);
}

void TForm1::appendCaptionResult(const QAbstractButton* button, bool ok) {
    appendLine(captionResult(button, ok));
}

// The password goes to the library encoded as GBK bytes.
QByteArray TForm1::passwordBytes() const {
    return kq3::toGbk(devicePassword_);
}

// Throws ConversionError when the typed baud rate is not a whole number, which ends the handler
// that asked for it.
std::int32_t TForm1::typedBaudRate() const {
    return kq3::parseInteger(ui->cbb2->currentText());
}

QByteArray TForm1::typedPortName() const {
    return kq3::toGbk(ui->cbb1->currentText());
}
