/*
 * Reads a whole file into memory up to a byte limit and returns either its bytes or a short
 * message for the user. POSIX open, fstat and read are used so that the file type is checked on
 * the opened descriptor itself.
 */
#include "text/OutsideFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kq3 {
namespace {

OutsideFile refused(const QString& problem) {
    return {std::nullopt, problem};
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

OutsideFile readOutsideFile(const QString& path, qint64 maxBytes) {
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A missing file gets its own wording. Any other failure to open carries the system's message
    // from strerror(errno).
    if (fd < 0) {
        return refused(errno == ENOENT ? QStringLiteral("is missing")
                                       : QStringLiteral("cannot be read: ") + systemError());
    }
    QByteArray bytes;
    QString problem;
    struct stat info {};
    // fstat on the descriptor checks the very file that will be read, not whatever the path names
    // later.
    if (::fstat(fd, &info) != 0) {
        problem = QStringLiteral("cannot be read: ") + systemError();
    } else if (!S_ISREG(info.st_mode)) {
        problem = QStringLiteral("is not a regular file");
    } else {
        // Read to the end rather than trust the size: the file may grow meanwhile.
        char buffer[65536];
        while (problem.isEmpty()) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is simply tried again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                problem = QStringLiteral("cannot be read: ") + systemError();
            } else if (got == 0) {
                break;
            } else if (bytes.size() + got > maxBytes) {
                problem = QStringLiteral("is larger than %1 bytes").arg(maxBytes);
            } else {
                bytes.append(buffer, got);
            }
        }
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        return refused(problem);
    }
    // An empty regular file yields present but empty bytes and no problem.
    return {std::move(bytes), {}};
}

} // namespace kq3
