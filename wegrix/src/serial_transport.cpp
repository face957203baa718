/*
 * Opens a serial device and sets it up for the link. openSerial opens it without waiting and keeps
 * its old settings. configure then takes the device exclusively, makes it raw 8N1 without flow
 * control at the asked rate, and raises DTR and RTS. Rates in kStandardRates go through
 * cfsetispeed and cfsetospeed; any other rate is set afterwards by setCustomBaudRate. On failure
 * the old settings are put back and the descriptor is closed; on success an FdTransport takes
 * both.
 */
#include "serial_transport.h"

#include "fd_transport.h"
#include "open_failure.h"
#include "serial_custom_rate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace wegrix {

namespace {

struct StandardRate {
    int baud;
    speed_t code;
};

constexpr StandardRate kStandardRates[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},
    {150, B150},       {200, B200},       {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
};

std::optional<speed_t> standardCode(int baud) {
    for (const auto& r : kStandardRates) {
        if (r.baud == baud)
            return r.code;
    }
    return std::nullopt;
}

std::string errorText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A pseudo-terminal has no modem lines; its ioctls answer ENOTTY or EINVAL.
bool modemLinesMissing(int err) {
    return err == ENOTTY || err == EINVAL;
}

// The exclusive claim comes first. A pseudo-terminal that lacks the ioctl is let through rather
// than refused.
wire::Expected<bool> configure(int fd, const std::string& path, int baud) {
    if (!::isatty(fd))
        return wire::Failure{path + " is not a serial device"};
    // Another program on the same port would steal our bytes.
    if (::ioctl(fd, TIOCEXCL) != 0 && !modemLinesMissing(errno))
        return wire::Failure{errorText("cannot take " + path + " for ourselves")};

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return wire::Failure{errorText("cannot read the settings of " + path)};
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD | CS8;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN and VTIME of 0 make a read return at once with whatever bytes are there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const auto code = standardCode(baud);
    if (code && (::cfsetispeed(&tio, *code) != 0 || ::cfsetospeed(&tio, *code) != 0))
        return wire::Failure{errorText("cannot set " + std::to_string(baud) + " baud on " + path)};
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return wire::Failure{errorText("cannot set up " + path)};
    // The custom rate comes after tcsetattr, since tcsetattr writes the speed held in tio and
    // would put the old one back over it.
    if (!code) {
        std::string reason;
        if (!setCustomBaudRate(fd, baud, reason))
            return wire::Failure{path + ": " + reason};
    }

    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &lines) != 0 && !modemLinesMissing(errno))
        return wire::Failure{errorText("cannot raise DTR and RTS on " + path)};
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

} // namespace

wire::Expected<std::unique_ptr<Transport>> openSerial(const std::string& path, int baud) {
    if (baud <= 0)
        return wire::Failure{"baud rate " + std::to_string(baud) + " is not a rate"};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return wire::Failure{explainOpenFailure(path, errno)};
    // The settings as we found them, to be put back when the link closes.
    termios original{};
    // Only a tty has settings to save. When this fails, nothing is restored later.
    const bool haveOriginal = ::isatty(fd) && ::tcgetattr(fd, &original) == 0;
    auto ok = configure(fd, path, baud);
    if (!ok) {
        // Undoes what configure may already have changed, including the exclusive claim, before
        // the descriptor closes.
        if (haveOriginal) {
            ::tcsetattr(fd, TCSANOW, &original);
            ::ioctl(fd, TIOCNXCL);
        }
        ::close(fd);
        return wire::Failure{ok.reason()};
    }
    auto transport = std::make_unique<FdTransport>(fd, FdTransport::Kind::Tty, path);
    if (haveOriginal)
        transport->restoreOnClose(original);
    return std::unique_ptr<Transport>(std::move(transport));
}

} // namespace wegrix
