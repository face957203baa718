// The device settings shipped beside the executable in KQ3.ini:
//
//   [Device]
//   Password=<the six-digit device password>
//
// The password is never built into the program: without a readable file and
// key it stays empty, and the tool tells the user why. A password longer than
// the box takes is kept as it is, and the tool warns about it.
#pragma once

#include <QString>

namespace kq3 {

struct IniFileRead;

inline constexpr char kDeviceSettingsFileName[] = "KQ3.ini";
// The longest password the OP box (and the device library) takes, in GBK bytes.
inline constexpr qsizetype kMaxDevicePasswordBytes = 32;

class DeviceSettings {
public:
    // The settings file in `directory` (the executable's).
    static QString pathIn(const QString& directory);
    static DeviceSettings read(const QString& path);
    // The same from a file already read, so the settings file is read once at start.
    static DeviceSettings fromRead(const IniFileRead& read, const QString& path);

    const QString& password() const { return password_; }
    // What is wrong with the file, for the user; empty when all is well.
    const QString& problem() const { return problem_; }

private:
    QString password_;
    QString problem_;
};

} // namespace kq3
