// Bytes from the host as the box's UART receives them: at the line's baud
// rate (10 bit times a byte), however fast the pty or socket handed them
// over. The front end sees each byte only once it has come down the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace opbox {

// Bytes of one hand-over that have come down the line, with when the first
// and the last of them arrived.
struct ArrivedBytes {
    std::vector<std::uint8_t> bytes;
    std::int64_t firstUs = 0;
    std::int64_t lastUs = 0;
};

class InputLine {
public:
    // baud 0 = no pacing: bytes arrive as the transport hands them over.
    explicit InputLine(int baud = 115200);

    // Bytes the transport handed over at nowUs; they start down the line when
    // the bytes before them have arrived.
    void push(std::span<const std::uint8_t> bytes, std::int64_t nowUs);
    // Takes the bytes that have arrived by nowUs, in order, one run per
    // hand-over (the bytes of a run arrived back to back).
    std::vector<ArrivedBytes> take(std::int64_t nowUs);
    // When the next waiting byte has arrived; nullopt when none waits.
    std::optional<std::int64_t> nextArrivalUs() const;
    std::size_t pendingBytes() const { return pending_; }
    void clear();

private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        double firstArrivalUs; // when bytes[taken] has arrived
        std::size_t taken = 0;
    };

    double byteUs_ = 0;
    double lineFreeUs_ = 0; // when the last byte pushed has arrived
    std::deque<Chunk> chunks_;
    std::size_t pending_ = 0;
};

} // namespace opbox
