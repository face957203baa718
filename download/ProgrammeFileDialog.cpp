/*
 * Picks the programme file either with a QFileDialog or with a function installed through
 * setProgrammeFileDialog. The installed function is process-wide state, and chooseProgrammeFile
 * uses it whenever it is non-empty.
 */
#include "download/ProgrammeFileDialog.h"

#include <QFileDialog>

#include <utility>

namespace kq3 {

namespace {

ProgrammeFileDialog& replacement() {
    static ProgrammeFileDialog dialog;
    return dialog;
}

} // namespace

void setProgrammeFileDialog(ProgrammeFileDialog dialog) {
    replacement() = std::move(dialog);
}

QString chooseProgrammeFile(QWidget* parent, const QString& qtFilter) {
    if (replacement())
        return replacement()(parent, qtFilter);
    QFileDialog dlgOpen1(parent);
    dlgOpen1.setObjectName(QStringLiteral("dlgOpen1"));
    dlgOpen1.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen1.setFileMode(QFileDialog::ExistingFile);
    dlgOpen1.setNameFilter(qtFilter);
    // A cancel, or an accepted dialog with nothing selected, both give an empty text.
    if (dlgOpen1.exec() != QDialog::Accepted || dlgOpen1.selectedFiles().isEmpty())
        return {};
    return dlgOpen1.selectedFiles().constFirst();
}

} // namespace kq3
