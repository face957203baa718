/*
 * Finds the language and settings files for the running executable. The executable's path is
 * converted to std::filesystem paths for the rules of rules/ProgramFiles.h, and their results are
 * converted back to QString.
 */
#include "app/StartupFiles.h"

#include "rules/DeviceSettings.h"
#include "rules/ProgramFiles.h"
#include "text/LanguageLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace kq3 {

namespace {

std::filesystem::path toPath(const QString& path) {
    // Goes through Qt's local file-name encoding so the bytes match what the file system uses.
    return QFile::encodeName(path).toStdString();
}

QString fromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

} // namespace

StartupFiles StartupFiles::ofThisProgram() {
    const QString executable = QCoreApplication::applicationFilePath();
    const std::filesystem::path languageName =
        toPath(QFileInfo(languageFilePath(executable)).fileName());
    return {fromPath(kq3::languageFile(toPath(executable), languageName)),
            fromPath(kq3::settingsFile(toPath(executable)))};
}

} // namespace kq3
