// The byte link to a box: serial device, TCP socket or an in-memory pair.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wegrix {

enum class ReadStatus { Data, Timeout, Closed };

struct ReadResult {
    ReadStatus status = ReadStatus::Timeout;
    std::size_t size = 0; // bytes read, with Data
    std::string reason;   // why, with Closed
};

class Transport {
public:
    virtual ~Transport() = default;
    // Waits up to `timeout` for bytes; a negative timeout waits without limit.
    // Closed: the other end went away, the link failed, or close() was called.
    virtual ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
    // Writes every byte, or fails once `timeout` has passed or the link is gone.
    virtual bool write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) = 0;
    // Ends the link. Safe from any thread: a read blocked elsewhere returns Closed.
    virtual void close() = 0;
    // The port, for traces and messages.
    virtual const std::string& name() const = 0;
};

} // namespace wegrix
