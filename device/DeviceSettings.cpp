/*
 * Builds the settings file's path inside a given directory and reads the device password from its
 * [Device] section. read always returns settings: when the file cannot be opened or gives an empty
 * password, it stores a message for the user in problem_ and does not throw, and the password
 * stays empty.
 */
#include "device/DeviceSettings.h"

#include "text/IniFile.h"

#include <QDir>

namespace kq3 {

QString DeviceSettings::pathIn(const QString& directory) {
    return QDir(directory).filePath(QLatin1String(kDeviceSettingsFileName));
}

DeviceSettings DeviceSettings::read(const QString& path) {
    DeviceSettings settings;
    // The message shows the path with the platform's separators, while the file itself is opened
    // with the path exactly as given.
    const QString shownPath = QDir::toNativeSeparators(path);
    const std::optional<IniFile> file = IniFile::fromFile(path);
    if (!file) {
        settings.problem_ =
            QStringLiteral("The settings file \"%1\" is missing or cannot be read.\n"
                           "The device password is empty, so the OP box will refuse the "
                           "commands that need it.")
                .arg(shownPath);
        return settings;
    }
    settings.password_ =
        file->value(QStringLiteral("Device"), QStringLiteral("Password"), QString());
    if (settings.password_.isEmpty()) {
        settings.problem_ =
            QStringLiteral("The settings file \"%1\" gives no Password in its section [Device].\n"
                           "The device password is empty, so the OP box will refuse the "
                           "commands that need it.")
                .arg(shownPath);
    }
    return settings;
}

} // namespace kq3
