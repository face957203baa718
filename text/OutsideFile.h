// Reading a file the tool does not control (language file, settings file):
// opened without blocking, taken only when it is a regular file, and only up to
// a bound, so that a FIFO, a device or a link to /dev/zero can neither stop the
// start-up nor exhaust memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kq3 {

// The bytes of a file, or why there are none.
struct OutsideFile {
    std::optional<QByteArray> bytes;
    QString
        problem; // for the user, when bytes is empty: "is missing", "is not a regular file", ...
};

OutsideFile readOutsideFile(const QString& path, qint64 maxBytes);

} // namespace kq3
