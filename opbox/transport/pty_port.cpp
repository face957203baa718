/*
 * Creates a pseudo-terminal pair and a symlink naming its slave, and keeps both ends open for the
 * life of the port. openPair opens the master, names the slave, opens the slave itself as holder_
 * and sets it raw. pointLink then aims the symlink at that name. reopen builds a fresh pair and
 * re-aims the same link. The destructor removes the link only while it still points at slave_, and
 * a moved-from port has an empty link.
 */
#include "opbox/transport/pty_port.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

namespace opbox {

namespace {

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

PtyPort::PtyPort(UniqueFd master, UniqueFd holder, std::string slave, std::string link)
    : master_(std::move(master)), holder_(std::move(holder)), slave_(std::move(slave)),
      link_(std::move(link)) {}

PtyPort::PtyPort(PtyPort&& other) noexcept
    : master_(std::move(other.master_)), holder_(std::move(other.holder_)),
      slave_(std::move(other.slave_)), link_(std::exchange(other.link_, {})) {}

PtyPort::~PtyPort() {
    removeLink();
}

bool PtyPort::openPair(UniqueFd& master, UniqueFd& holder, std::string& slave, std::string& why) {
    UniqueFd m(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m.valid() || ::grantpt(m.get()) != 0 || ::unlockpt(m.get()) != 0) {
        why = errnoText("cannot create a pseudo-terminal");
        return false;
    }
    char name[PATH_MAX] = {};
    if (::ptsname_r(m.get(), name, sizeof name) != 0) {
        why = errnoText("cannot name the pseudo-terminal");
        return false;
    }
    UniqueFd h(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!h.valid()) {
        why = errnoText(std::string("cannot open ") + name);
        return false;
    }
    // Raw line: no echo of what the box sends, no line editing of what it gets.
    termios t{};
    ::tcgetattr(h.get(), &t);
    ::cfmakeraw(&t);
    ::tcsetattr(h.get(), TCSANOW, &t);
    setNonBlocking(m.get());
    master = std::move(m);
    holder = std::move(h);
    slave = name;
    return true;
}

bool PtyPort::pointLink(const std::string& link, const std::string& target, std::string& why) {
    struct stat st {};
    // lstat does not follow the link, so only the symlink itself is checked; a missing path goes
    // straight to symlink().
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            why = link + " exists and is not a symlink; not replacing it";
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        why = errnoText("cannot create the symlink " + link);
        return false;
    }
    return true;
}

wire::Expected<PtyPort> PtyPort::create(const std::string& link) {
    UniqueFd master, holder;
    std::string slave, why;
    if (!openPair(master, holder, slave, why) || !pointLink(link, slave, why))
        return wire::Failure{why};
    return PtyPort(std::move(master), std::move(holder), slave, link);
}

void PtyPort::dropUnreadOutput(std::size_t limit) {
    int unread = 0;
    // FIONREAD on the holder counts bytes written to the master that the slave has not yet read.
    // Past the limit the whole queue is flushed, not just the excess: with a limit of 4096 and
    // 5000 bytes waiting, 0 remain.
    if (::ioctl(holder_.get(), FIONREAD, &unread) == 0 && std::size_t(unread) > limit)
        ::tcflush(holder_.get(), TCIFLUSH);
}

bool PtyPort::reopen(std::string& why) {
    UniqueFd master, holder;
    std::string slave;
    if (!openPair(master, holder, slave, why))
        return false;
    master_ = std::move(master);
    holder_ = std::move(holder);
    // slave_ is updated before the link is re-aimed, so removeLink later compares with the new
    // name even if pointLink fails.
    slave_ = slave;
    return pointLink(link_, slave_, why);
}

void PtyPort::removeLink() {
    if (link_.empty())
        return;
    char target[PATH_MAX] = {};
    // readlink does not terminate the string; n is the length, and one byte of the buffer is kept
    // spare.
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    // Only our own link goes; another simulator may have taken the name since.
    if (n > 0 && std::string(target, std::size_t(n)) == slave_)
        ::unlink(link_.c_str());
    // Cleared so a repeated call does nothing.
    link_.clear();
}

} // namespace opbox
