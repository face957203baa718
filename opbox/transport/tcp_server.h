// The TCP side of the box: a listening socket and the one client it serves.
#pragma once

#include "opbox/transport/unique_fd.h"
#include "protocol/expected.h"

#include <string>

namespace opbox {

class TcpServer {
public:
    // "HOST:PORT"; port 0 picks a free one.
    static wire::Expected<TcpServer> listen(const std::string& hostPort);

    int listenFd() const { return listener_.get(); }
    // The address actually bound, "127.0.0.1:40213".
    const std::string& address() const { return address_; }
    // The next waiting client, non-blocking; invalid when none waits.
    UniqueFd accept();

private:
    TcpServer(UniqueFd fd, std::string address)
        : listener_(std::move(fd)), address_(std::move(address)) {}
    UniqueFd listener_;
    std::string address_;
};

} // namespace opbox
