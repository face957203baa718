// The conformance tool's side of the line: raw bytes out, every byte that
// comes back parsed into frames and text lines with the time it arrived. It
// never repeats, never hides a damaged frame and never waits longer than it
// is told, so every check sees the box exactly as it behaves.
#pragma once

#include "protocol/frame_codec.h"
#include "transport.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace conformance {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Received {
    wire::Message message;
    Clock::time_point at; // when the read that completed it returned
};

// What came back for one request.
struct Exchange {
    wire::Frame request;
    Bytes sent;
    std::optional<wire::Frame> answer;    // C | 0x80 or a NAK with the request's SEQ
    std::vector<wire::Frame> provoked;    // reports with the request's SEQ before the answer
    std::vector<wire::Frame> unsolicited; // SEQ 0 frames seen meanwhile
    std::vector<wire::Frame> stray;       // frames with another SEQ
    std::vector<std::string> lines;       // text lines seen meanwhile
    Bytes raw;                            // every byte received during the exchange
    std::uint64_t crcErrors = 0;          // damaged frames received during the exchange
    std::uint64_t garbageBytes = 0;
    double answerMs = 0;           // from the request's last byte written to the answer
    std::size_t answeredBytes = 0; // bytes the box sent up to and with the answer
};

class RawLink {
public:
    RawLink(std::unique_ptr<wegrix::Transport> transport, int baud);

    // Bytes as given: damaged frames, garbage and text lines included.
    bool write(std::span<const std::uint8_t> bytes);
    // Reads for `span`, or until `until` holds for what has come so far.
    void listen(milliseconds span, const std::function<bool()>& until = {});
    // Messages received since the last take, oldest first.
    std::vector<Received> take();
    // Sends a frame and waits up to `wait` for its answer. `extra` bytes are
    // written as they are, before the frame (garbage, a cut frame).
    Exchange exchange(const wire::Frame& request, milliseconds wait, const Bytes& before = {});
    // Sends raw bytes that hold a frame with this SEQ and waits for its answer.
    Exchange exchangeRaw(std::uint8_t seq, std::uint8_t cmd, const Bytes& bytes, milliseconds wait);

    std::uint8_t nextSeq();
    // Time of n bytes on the line, 10 bits a byte.
    double wireMs(std::size_t bytes) const;
    const wire::ParserStats& stats() const { return parser_.stats(); }
    // Every byte received since the last call, for evidence.
    Bytes takeRaw();
    bool lost() const { return lost_; }
    const std::string& lostReason() const { return lostReason_; }

private:
    void readOnce(milliseconds wait);

    std::unique_ptr<wegrix::Transport> transport_;
    int baud_;
    wire::FrameParser parser_;
    std::vector<Received> inbox_;
    Bytes raw_;
    Clock::time_point lastByteAt_{};
    std::uint8_t seq_ = 0;
    bool lost_ = false;
    std::string lostReason_;
};

// "A5 5A 01 00 ..." with at most `limit` bytes, "... (n more)" after.
std::string hex(std::span<const std::uint8_t> bytes, std::size_t limit = 48);

} // namespace conformance
