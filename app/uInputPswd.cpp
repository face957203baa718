/*
 * A small modal dialog that asks for one line of text, with OK and Cancel buttons. prompt() builds
 * a fresh dialog each time, sets its caption and label, runs it modally and returns the typed
 * text, or an empty string when cancelled. On showing, the edit takes the focus. An event filter
 * on the edit makes Enter click OK, while keyPressEvent ignores Esc.
 */
#include "app/uInputPswd.h"

#include "ui_uInputPswd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

TfrmInputPswd::TfrmInputPswd(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmInputPswd>()) {
    ui->setupUi(this);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(297, 141);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The size is fixed first because alignedRect centres that size inside the primary screen's
    // available area.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sees the edit's key presses before the edit itself does, so Enter can be routed
    // to OK.
    ui->edPswd->installEventFilter(this);
}

TfrmInputPswd::~TfrmInputPswd() = default;

QString TfrmInputPswd::prompt(const QString& caption, const QString& promptText, QWidget* parent) {
    QString result;
    TfrmInputPswd dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.ui->lblPswd->setText(promptText);
    dialog.ui->edPswd->clear();
    // A cancelled dialog leaves the result empty, so callers cannot tell a cancel from an empty
    // entry.
    if (dialog.exec() == QDialog::Accepted)
        result = dialog.ui->edPswd->text();
    return result;
}

void TfrmInputPswd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmInputPswd::FormShow() {
    ui->edPswd->setFocus();
}

// Esc does not close the dialog, and Enter presses only a focused button, as
// neither button is the dialog's default or cancel button.
void TfrmInputPswd::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmInputPswd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edPswd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        edPswdKeyDown(key);
        // Consuming Enter here keeps the edit and keyPressEvent from handling the same press after
        // OK was clicked.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInputPswd::edPswdKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ui->btnOK->click();
}

#include "moc_uInputPswd.cpp"
