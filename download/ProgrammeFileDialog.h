// dlgOpen1, the dialog that picks the programme file. Tests replace it, as no
// one is there to answer a modal dialog.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kq3 {

// Gives the chosen file's full name, or an empty text when the user cancels.
using ProgrammeFileDialog = std::function<QString(QWidget* parent, const QString& qtFilter)>;
void setProgrammeFileDialog(ProgrammeFileDialog dialog); // an empty function restores dlgOpen1
QString chooseProgrammeFile(QWidget* parent, const QString& qtFilter);

} // namespace kq3
