// The serial side of the box: a pseudo-terminal whose slave a symlink names,
// so the host opens it like a serial port. The box keeps the master and one
// slave descriptor of its own open, so the slave keeps its raw settings and can
// be closed and reopened by the host any number of times.
#pragma once

#include "opbox/transport/unique_fd.h"
#include "protocol/expected.h"

#include <cstddef>
#include <string>

namespace opbox {

class PtyPort {
public:
    // Creates the pty and the symlink `link` to its slave. An existing symlink
    // at `link` is replaced; any other file there is an error.
    static wire::Expected<PtyPort> create(const std::string& link);
    PtyPort(PtyPort&& other) noexcept;
    PtyPort& operator=(PtyPort&&) = delete;
    ~PtyPort();

    int masterFd() const { return master_.get(); }
    const std::string& slaveName() const { return slave_; }
    const std::string& link() const { return link_; }
    // Output nobody reads piles up in the slave; past `limit` bytes it is
    // thrown away, so a host that opens the port late gets fresh data.
    void dropUnreadOutput(std::size_t limit);
    // Drops the line: the host's descriptor hangs up, and a fresh pty appears
    // under the same link.
    bool reopen(std::string& why);

private:
    PtyPort(UniqueFd master, UniqueFd holder, std::string slave, std::string link);
    static bool openPair(UniqueFd& master, UniqueFd& holder, std::string& slave, std::string& why);
    static bool pointLink(const std::string& link, const std::string& target, std::string& why);
    void removeLink();

    UniqueFd master_;
    UniqueFd holder_;
    std::string slave_;
    std::string link_;
};

} // namespace opbox
