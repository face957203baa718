// The access-code dialog: a prompt, a password field and OK / Cancel. Neither
// button is the default button; Enter in the field is handled by the prompt.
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

private:
    // --- app/uInputPswd.cpp ---
    void edPswdKeyDown(int key); // Enter in edPswd acts as a click on btnOK

    std::unique_ptr<Ui::TfrmInputPswd> ui;
};
