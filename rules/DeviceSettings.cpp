/*
 * Reads the device password from the settings file and records, for the user, why it cannot serve:
 * an unreadable file, a missing or empty key, or a password over the box's limit. read reads the
 * file and hands it to fromRead, which holds all the checks, so a caller that has already read the
 * file does not read it twice.
 */
#include "rules/DeviceSettings.h"

#include "text/Gbk.h"
#include "text/IniFile.h"

#include <QDir>

namespace kq3 {

QString DeviceSettings::pathIn(const QString& directory) {
    return QDir(directory).filePath(QLatin1String(kDeviceSettingsFileName));
}

DeviceSettings DeviceSettings::read(const QString& path) {
    return fromRead(IniFile::fromFile(path), path);
}

DeviceSettings DeviceSettings::fromRead(const IniFileRead& read, const QString& path) {
    DeviceSettings settings;
    // The path in each message is shown with the separators the user's system writes.
    const QString shownPath = QDir::toNativeSeparators(path);
    const std::optional<IniFile>& file = read.file;
    if (!file) {
        settings.problem_ =
            QStringLiteral("The settings file \"%1\" %2, so it cannot be used.\n"
                           "The device password is empty, so the OP box will refuse the "
                           "commands that need it.")
                .arg(shownPath, read.problem);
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
        return settings;
    }
    // The length is counted in GBK bytes, as the box receives it: a Chinese character takes two,
    // so 17 of them give 34 bytes and already exceed 32.
    const qsizetype bytes = toGbk(settings.password_).size();
    if (bytes > kMaxDevicePasswordBytes) {
        settings.problem_ =
            QStringLiteral("The Password in the settings file \"%1\" is %2 bytes long; the OP box "
                           "takes at most %3, so it will refuse the commands that need it.")
                .arg(shownPath)
                .arg(bytes)
                .arg(kMaxDevicePasswordBytes);
    }
    return settings;
}

} // namespace kq3
