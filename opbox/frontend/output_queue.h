// Bytes waiting to go on the line, each chunk with the earliest time it may
// leave, paced at the line's baud rate (10 bit times per byte). Chunks leave in
// order: a held chunk holds everything behind it, as on a real UART. Like a
// UART's transmit buffer it is small: a message that does not fit is dropped
// whole (and counted), so a host that floods the box costs it no memory.
//
// The line's timetable is fixed when a chunk reaches it, not by when the
// simulator gets round to writing: a chunk starts when the one before it has
// left (or at its release time) and is handed to the transport whole, once its
// last byte has left the line. A UART, once fed, sends its bytes back to back;
// a simulator process that the scheduler holds back for a while must not
// split a frame with a pause a real line never has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace opbox {

// Bytes that may wait for the line at once.
inline constexpr std::size_t kOutputQueueCapacity = 4096;

class OutputQueue {
public:
    // baud 0 = no pacing: bytes leave as fast as the transport takes them.
    explicit OutputQueue(int baud = 115200) { setBaud(baud); }

    void setBaud(int baud);
    int baud() const { return baud_; }
    // Whether a message of n bytes fits now; a refused one is counted as dropped.
    bool admit(std::size_t n);
    std::size_t room() const {
        return pending_ < kOutputQueueCapacity ? kOutputQueueCapacity - pending_ : 0;
    }
    // Queues bytes that admit() let in.
    void push(std::vector<std::uint8_t> bytes, std::int64_t releaseUs);
    // The bytes that may be written now (possibly none): the rest of a chunk
    // whose last byte has left the line.
    std::span<const std::uint8_t> ready(std::int64_t nowUs) const;
    // Marks n bytes of ready() as written.
    void consume(std::size_t n);
    // When ready() can next give bytes; nullopt when nothing waits.
    std::optional<std::int64_t> nextReadyUs(std::int64_t nowUs) const;
    std::size_t pendingBytes() const { return pending_; }
    std::uint64_t droppedMessages() const { return droppedMessages_; }
    std::uint64_t droppedBytes() const { return droppedBytes_; }
    void clear();

private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        std::int64_t releaseUs;
        std::size_t sent = 0;
    };
    // When the front chunk's last byte leaves the line, as long as the
    // transport has taken none of it.
    double frontDoneUs() const;

    int baud_ = 0;
    double byteUs_ = 0;
    double lineFreeUs_ = 0; // when the last byte of the chunks handed over left the line
    std::deque<Chunk> chunks_;
    std::size_t pending_ = 0;
    std::uint64_t droppedMessages_ = 0;
    std::uint64_t droppedBytes_ = 0;
};

} // namespace opbox
