// The access-code dialog: a prompt, a password field and OK / Cancel. Neither
// button is the default button: Enter in the field acts through edPswdKeyDown,
// Esc does nothing, and closing the window counts as Cancel.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmInputPswd;
}

class TfrmInputPswd : public QDialog {
    Q_OBJECT

public:
    explicit TfrmInputPswd(QWidget* parent = nullptr);
    ~TfrmInputPswd() override;

    // The access-code prompt: a fresh dialog from the design (so its buttons
    // always read "OK" and "Cancel") with the given caption and prompt, shown
    // modally. The text exactly as typed when closed with OK, else empty text.
    static QString prompt(const QString& caption, const QString& promptText,
                          QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- app/uInputPswd.cpp ---
    void FormShow();             // the focus goes into edPswd
    void edPswdKeyDown(int key); // Enter in edPswd acts as a click on btnOK

    std::unique_ptr<Ui::TfrmInputPswd> ui;
};
