// A transport over a non-blocking file descriptor (tty or socket), with an
// eventfd beside it so close() can wake a reader blocked in poll().
#pragma once

#include "transport.h"

#include <atomic>
#include <optional>
#include <termios.h>

namespace wegrix {

class FdTransport : public Transport {
public:
    enum class Kind { Tty, Socket };
    // Takes ownership of `fd`, which must be non-blocking.
    FdTransport(int fd, Kind kind, std::string name);
    ~FdTransport() override;
    FdTransport(const FdTransport&) = delete;
    FdTransport& operator=(const FdTransport&) = delete;

    ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    bool write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override;
    void close() override;
    const std::string& name() const override { return name_; }

    // A tty's settings from before it was set up, put back when the descriptor
    // closes: the port may be a terminal that something else uses afterwards.
    void restoreOnClose(const termios& settings) { restore_ = settings; }

private:
    int fd_;
    int wakeFd_;
    Kind kind_;
    std::string name_;
    std::atomic<bool> closed_{false};
    std::optional<termios> restore_;
};

} // namespace wegrix
