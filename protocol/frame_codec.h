// The wire protocol's codec: pure functions and a push parser, no I/O.
//
// The byte stream between host and box carries two kinds of message:
//  - binary frames  A5 5A | LEN (u16 LE) | SEQ | CMD | PAYLOAD | CRC-16/MODBUS (LE)
//  - text lines     printable ASCII ending in LF (CR before it is dropped),
//                   used by the active and passive protocols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace wire {

struct Frame {
    std::uint8_t seq = 0;
    std::uint8_t cmd = 0;
    std::vector<std::uint8_t> payload;
    bool operator==(const Frame&) const = default;
};

struct TextLine {
    std::string text; // without CR LF
    bool operator==(const TextLine&) const = default;
};

using Message = std::variant<Frame, TextLine>;

// Bytes of one frame. Payloads over kMaxPayload are a programming error and
// are cut to kMaxPayload.
std::vector<std::uint8_t> encodeFrame(const Frame& frame);
std::vector<std::uint8_t> encodeTextLine(std::string_view text); // appends CR LF

struct ParserStats {
    std::uint64_t frames = 0;
    std::uint64_t lines = 0;
    std::uint64_t crcErrors = 0;    // complete frame whose CRC did not match
    std::uint64_t lengthErrors = 0; // LEN above kMaxPayload
    std::uint64_t garbageBytes = 0; // bytes dropped outside any message
};

// Push parser: feed bytes as they arrive, take messages out in order.
// After garbage or a damaged frame it resynchronises on the next start marker
// or line; a damaged frame costs only its first byte, so a good frame hidden
// inside it is still found.
class FrameParser {
public:
    void push(std::span<const std::uint8_t> bytes);
    std::optional<Message> next();
    // The inter-byte gap ran out: drops the half-received frame or line, but
    // keeps complete messages that a damaged header was holding back.
    void dropPartial();
    bool hasPartial() const;
    const ParserStats& stats() const { return stats_; }

private:
    void parse();
    std::vector<std::uint8_t> buffer_;
    std::vector<Message> ready_;
    std::size_t readyHead_ = 0;
    // A text line ran past its longest length: its bytes are garbage up to
    // its LF, however they are split over pushes.
    bool skippingLine_ = false;
    ParserStats stats_;
};

} // namespace wire
