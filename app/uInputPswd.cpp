#include "app/uInputPswd.h"

#include "ui_uInputPswd.h"

#include <QGuiApplication>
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
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmInputPswd::~TfrmInputPswd() = default;

void TfrmInputPswd::edPswdKeyDown(int) {}

#include "moc_uInputPswd.cpp"
