// The result lines every command writes to the log memo, and the typed link
// settings several commands read.
#include "app/MemoLineDetails.h"
#include "app/Unit1.h"
#include "rules/NumberParsing.h"
#include "text/Gbk.h"
#include "text/ResultReason.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

void TForm1::appendLine(const QString& line) {
    ui->mmo1->appendPlainText(line);
}

void TForm1::appendResult(bool ok, kq3::Message success, kq3::Message failure) {
    appendResult(ok, texts_.message(success), texts_.message(failure));
}

void TForm1::appendResult(bool ok, const QString& successLine, const QString& failureLine) {
    if (ok)
        appendLine(successLine);
    else
        appendFailureLine(failureLine);
}

void TForm1::appendFailureLine(const QString& line) {
    appendLine(line, failureReason());
}

void TForm1::appendLine(const QString& line, const QString& details) {
    memoLineDetails_->appendLine(line, details);
}

QString TForm1::captionResult(const QAbstractButton* button, bool ok) const {
    return button->text() + texts_.message(ok ? kq3::Message::Success : kq3::Message::Failure);
}

void TForm1::appendCaptionResult(const QAbstractButton* button, bool ok) {
    appendResult(ok, captionResult(button, true), captionResult(button, false));
}

// A failure the library did not report (a check of the tool's own) leaves the
// result code at success and gets no reason. Below the code's text come the
// library's own words where it has them (why a port would not open).
QString TForm1::failureReason() const {
    const std::int32_t code = __WegrixLastResult();
    if (code == WG_RESULT_OK)
        return QString();
    const QString words = kq3::fromGbk(__WegrixLastReason());
    const QString reason = kq3::resultReason(texts_, code);
    return words.isEmpty() ? reason : reason + u'\n' + words;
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
