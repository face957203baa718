/*
 * Keeps the application title and a replaceable error box in function-local statics and routes
 * every handler error into that box. runGuarded catches whatever a body throws. showError adds the
 * trailing full stop and calls the installed hook, or a modal critical message box when none is
 * set.
 */
#include "device/HandlerGuard.h"

#include "rules/NumberParsing.h"

#include <QApplication>
#include <QMessageBox>

namespace kq3 {

namespace {

QString& title() {
    static QString text;
    return text;
}

ErrorBox& errorBox() {
    static ErrorBox box;
    return box;
}

void messageBox(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void setApplicationTitle(const QString& text) {
    title() = text;
}

QString applicationTitle() {
    return title();
}

void setErrorBox(ErrorBox box) {
    errorBox() = std::move(box);
}

void showError(const QString& message) {
    QString text = message;
    // A message that already ends in a full stop is left as is, so "Bad value." does not become
    // "Bad value..".
    if (!text.endsWith(u'.'))
        text += u'.';
    if (errorBox())
        errorBox()(applicationTitle(), text);
    else
        messageBox(applicationTitle(), text);
}

void runGuarded(const std::function<void()>& body) noexcept {
    try {
        try {
            body();
        } catch (const ConversionError& e) {
            showError(e.message());
        } catch (const std::exception& e) {
            showError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showError(QStringLiteral("Unexpected error"));
        }
    } catch (...) {
        // Showing the box itself failed; the event loop must go on regardless.
    }
}

} // namespace kq3
