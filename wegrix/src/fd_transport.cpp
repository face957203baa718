/*
 * Moves bytes over a non-blocking descriptor, waiting in poll() with an eventfd beside it. read()
 * and write() each loop until data, a deadline or a close. close() sets a flag and writes to the
 * eventfd, so a thread blocked in poll() wakes and returns Closed. The destructor restores the
 * saved tty settings, releases the tty's exclusive hold and closes both descriptors.
 */
#include "fd_transport.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wegrix {

namespace {

using Clock = std::chrono::steady_clock;

// A negative timeout becomes -1, which poll() takes as "wait forever"; any other value passes its
// millisecond count.
int pollTimeout(std::chrono::milliseconds timeout) {
    return timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
}

} // namespace

FdTransport::FdTransport(int fd, Kind kind, std::string name)
    : fd_(fd), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), kind_(kind),
      name_(std::move(name)) {}

FdTransport::~FdTransport() {
    // TCSANOW: waiting for output to drain could hang on a line nobody reads.
    if (restore_)
        ::tcsetattr(fd_, TCSANOW, &*restore_);
    // Gives up the exclusive hold of the port, which a pty keeps past close.
    if (kind_ == Kind::Tty)
        ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

ReadResult FdTransport::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (closed_)
            return {ReadStatus::Closed, 0, "closed"};
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // Recomputed on each pass, so retries after EINTR or EAGAIN spend only what is left of the
        // original deadline.
        auto left =
            timeout.count() < 0
                ? timeout
                : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A deadline already passed gives one poll that does not wait, instead of a negative value
        // that poll() would take as infinite.
        if (timeout.count() >= 0 && left.count() < 0)
            left = std::chrono::milliseconds(0);
        const int n = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, pollTimeout(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {ReadStatus::Closed, 0, std::string("poll: ") + std::strerror(errno)};
        }
        if (n == 0)
            return {ReadStatus::Timeout, 0, {}};
        // A wake on the eventfd, or the flag set by close(), wins over any pending data.
        if (fds[1].revents != 0 || closed_)
            return {ReadStatus::Closed, 0, "closed"};
        if (fds[0].revents & POLLNVAL)
            return {ReadStatus::Closed, 0, "descriptor no longer valid"};
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got > 0)
            return {ReadStatus::Data, static_cast<std::size_t>(got), {}};
        if (got == 0)
            return {ReadStatus::Closed, 0, "the other end closed the link"};
        // poll() reported the descriptor readable but nothing came. Retry, unless the descriptor
        // also reports a hang-up or an error.
        if (errno == EAGAIN || errno == EINTR) {
            if (fds[0].revents & (POLLHUP | POLLERR))
                return {ReadStatus::Closed, 0, "the link hung up"};
            continue;
        }
        return {ReadStatus::Closed, 0, std::strerror(errno)};
    }
}

bool FdTransport::write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (closed_)
            return false;
        // Sockets use send() with MSG_NOSIGNAL, so a peer that has closed yields an error instead
        // of SIGPIPE.
        const ssize_t n = kind_ == Kind::Socket
                              ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only EAGAIN, or a write of zero bytes, falls through to waiting for room.
        if (n < 0 && errno != EAGAIN)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        // Beyond its errors, the poll result is not examined. The loop retries the write, and the
        // closed_ and deadline checks end it.
        if (::poll(fds, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

void FdTransport::close() {
    // exchange makes close() act once: only the first call wakes readers and shuts the socket
    // down.
    if (closed_.exchange(true))
        return;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
    // shutdown ends the socket in both directions, while the descriptor itself is closed only in
    // the destructor.
    if (kind_ == Kind::Socket)
        ::shutdown(fd_, SHUT_RDWR);
}

} // namespace wegrix
