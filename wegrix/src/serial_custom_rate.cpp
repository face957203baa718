/*
 * Sets an arbitrary baud rate through the kernel's termios2 ioctls. It reads the settings, marks
 * both speeds as BOTHER with the exact numbers, and writes them. It then reads back what the
 * driver actually made of the request.
 */
#include "serial_custom_rate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// <sys/ioctl.h> would pull in glibc's termios definitions beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace wegrix {

bool setCustomBaudRate(int fd, int baud, std::string& reason) {
#if defined(TCGETS2) && defined(TCSETS2) && defined(BOTHER)
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        reason = std::string("cannot read the line settings: ") + std::strerror(errno);
        return false;
    }
    // The input speed field sits IBSHIFT bits above the output one. Both are cleared and set to
    // BOTHER so that the kernel takes c_ispeed and c_ospeed as plain numbers.
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    if (ioctl(fd, TCSETS2, &tio) != 0) {
        reason = "the device refuses " + std::to_string(baud) + " baud: " + std::strerror(errno);
        return false;
    }
    struct termios2 check {};
    if (ioctl(fd, TCGETS2, &check) == 0) {
        // Drivers round to what their clock divider can make; 3 % still frames.
        const long got = static_cast<long>(check.c_ospeed);
        // Asking for 56700 allows 1701 either way, so a driver that gives 57600 is 900 off and
        // passes. If the read-back itself fails, the rate is taken as set.
        if (std::labs(got - baud) * 100 > 3L * baud) {
            reason = "the device cannot run at " + std::to_string(baud) + " baud (it offers " +
                     std::to_string(got) + ")";
            return false;
        }
    }
    return true;
#else
    (void)fd;
    reason = "this platform cannot set a rate of " + std::to_string(baud) + " baud";
    return false;
#endif
}

} // namespace wegrix
