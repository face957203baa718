// The programme download page: the file dialog, the blocking download and its
// progress in pb1 and prgmemo.
#include "app/FileFilter.h"
#include "app/Unit1.h"
#include "device/HandlerGuard.h"
#include "download/DownloadProgress.h"
#include "download/DownloadProgressBar.h"
#include "download/DownloadProgressCallback.h"
#include "download/ProgrammeFileDialog.h"
#include "ui_DownloadPage.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>

void TForm1::btn24Click() {
    const QString file = kq3::chooseProgrammeFile(this, kq3::toQtFileFilter(dlgOpen1Filter_));
    if (file.isEmpty())
        return;
    downloadPage().btn24->setEnabled(false);
    downloading_ = true;
    kq3::runGuarded([this, &file] {
        const kq3::ScopeExit idleAgain([this] {
            downloading_ = false;
            downloadPage().btn24->setEnabled(true);
        });
        const std::int32_t baud = typedBaudRate();
        const QByteArray port = typedPortName();
        // The library opens the file by its name on this system's file system.
        const QByteArray fileName = QFile::encodeName(file);
        const kq3::DownloadProgressRoute route(this);
        __DownloadProgramme(fileName.constData(), port.constData(), baud, ::OnDownloadProgress);
    });
    if (closeAfterDownload_)
        close();
}

void TForm1::OnDownloadProgress(std::int32_t current, std::int32_t total, std::int32_t state,
                                const QString& progressText) {
    const QString text = progressText;
    kq3::showDownloadProgress(*downloadPage().pb1, current, total);
    for (const QString& line : kq3::downloadProgressLines(current, total, state, text))
        downloadPage().prgmemo->appendPlainText(line);
    QCoreApplication::processEvents();
}

// The download cannot be stopped from here without leaving the box with half
// a programme, so a close asked for meanwhile waits until it has ended.
void TForm1::closeEvent(QCloseEvent* event) {
    if (downloading_) {
        closeAfterDownload_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
