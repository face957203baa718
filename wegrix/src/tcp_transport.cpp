/*
 * Opens a raw TCP link to a host and port. The name is resolved to every address it has, and each
 * address is tried in turn with a non-blocking connect bounded by the connect timeout. The first
 * socket that connects is handed to an FdTransport as a Socket. Failures come back as text naming
 * the port and the system's reason.
 */
#include "tcp_transport.h"

#include "fd_transport.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wegrix {

namespace {

// Connects without blocking longer than `timeout`; the error text on failure.
int connectWithin(const addrinfo& ai, std::chrono::milliseconds timeout, std::string& error) {
    const int fd =
        ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; the result is known only
        // once the socket turns writable.
        if (errno != EINPROGRESS) {
            error = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int n;
        do {
            n = ::poll(&p, 1, static_cast<int>(timeout.count()));
        } while (n < 0 && errno == EINTR);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (n == 0) {
            error = "no answer within " + std::to_string(timeout.count()) + " ms";
        } else if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
            error = std::strerror(errno);
        } else if (soError != 0) {
            error = std::strerror(soError);
        }
        if (n <= 0 || soError != 0 || !error.empty()) {
            ::close(fd);
            return -1;
        }
    }
    // Frames are small and answers awaited one by one: no Nagle delay.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    return fd;
}

} // namespace

wire::Expected<std::unique_ptr<Transport>> openTcp(const TcpPort& port,
                                                   std::chrono::milliseconds connectTimeout) {
    const std::string name = describePort(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc =
        ::getaddrinfo(port.host.c_str(), std::to_string(port.port).c_str(), &hints, &list);
    if (rc != 0)
        return wire::Failure{"cannot find " + name + ": " + ::gai_strerror(rc)};
    std::string error = "no address";
    int fd = -1;
    // Each address gets the full timeout, so two addresses with 3000 ms can take up to 6000 ms.
    // `error` keeps the reason of the last address tried, and reads "no address" only if the loop
    // never runs.
    for (const addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
        error.clear();
        fd = connectWithin(*ai, connectTimeout, error);
    }
    ::freeaddrinfo(list);
    if (fd < 0)
        return wire::Failure{"cannot connect to " + name + ": " + error};
    return std::unique_ptr<Transport>(
        std::make_unique<FdTransport>(fd, FdTransport::Kind::Socket, name));
}

} // namespace wegrix
