/*
 * Opens a non-blocking IPv4 listening socket on HOST:PORT and hands out accepted clients as
 * non-blocking descriptors with Nagle's delay off. listen checks the port text itself and binds
 * the first resolved address that accepts both bind and listen. It then reads back the bound
 * address, so a requested port 0 shows the port that was chosen.
 */
#include "opbox/transport/tcp_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace opbox {

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

wire::Expected<TcpServer> TcpServer::listen(const std::string& hostPort) {
    // The last colon splits the text, so "localhost:8080" gives host "localhost" and port "8080";
    // a leading colon means no host and is refused.
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return wire::Failure{"--tcp wants HOST:PORT, got '" + hostPort + "'"};
    const std::string host = hostPort.substr(0, colon);
    const std::string port = hostPort.substr(colon + 1);
    // The resolver would take 99999 modulo 65536 and an empty port as "any".
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
        return wire::Failure{"--tcp wants a port 0..65535, got '" + hostPort + "'"};

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV takes the port only as digits, never as a service name.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return wire::Failure{"cannot resolve '" + hostPort + "': " + ::gai_strerror(rc)};
    std::string why;
    for (addrinfo* a = found; a; a = a->ai_next) {
        UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.valid())
            continue;
        int one = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd.get(), a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd.get(), 4) != 0) {
            // Keeps the last bind or listen error; if every socket() call fails, it stays empty.
            why = std::strerror(errno);
            continue;
        }
        setNonBlocking(fd.get());
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &len);
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &bound.sin_addr, ip, sizeof ip);
        ::freeaddrinfo(found);
        return TcpServer(std::move(fd),
                         std::string(ip) + ":" + std::to_string(ntohs(bound.sin_port)));
    }
    ::freeaddrinfo(found);
    return wire::Failure{"cannot listen on " + hostPort + ": " + why};
}

UniqueFd TcpServer::accept() {
    // With no client waiting, accept4 fails and the invalid descriptor is returned.
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.valid()) {
        int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

} // namespace opbox
