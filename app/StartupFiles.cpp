#include "app/StartupFiles.h"

#include "rules/DeviceSettings.h"
#include "text/LanguageLoader.h"

#include <QCoreApplication>

namespace kq3 {

StartupFiles StartupFiles::besideExecutable() {
    return {languageFilePath(QCoreApplication::applicationFilePath()),
            DeviceSettings::pathIn(QCoreApplication::applicationDirPath())};
}

} // namespace kq3
