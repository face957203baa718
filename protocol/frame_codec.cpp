#include "protocol/frame_codec.h"

#include "protocol/commands.h"
#include "protocol/crc16.h"

#include <algorithm>

namespace wire {

namespace {

// A text line longer than this cannot be a weight line or a command: the
// bytes are dropped as garbage rather than buffered without end.
constexpr std::size_t kMaxLine = 256;

bool printable(std::uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

} // namespace

std::vector<std::uint8_t> encodeFrame(const Frame& frame) {
    const std::size_t len = std::min(frame.payload.size(), kMaxPayload);
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + len + kCrcSize);
    out.push_back(kStart0);
    out.push_back(kStart1);
    out.push_back(static_cast<std::uint8_t>(len));
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    out.push_back(frame.seq);
    out.push_back(frame.cmd);
    out.insert(out.end(), frame.payload.begin(),
               frame.payload.begin() + static_cast<std::ptrdiff_t>(len));
    const std::uint16_t crc = crc16(std::span(out).subspan(2));
    out.push_back(static_cast<std::uint8_t>(crc));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

std::vector<std::uint8_t> encodeTextLine(std::string_view text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

void FrameParser::push(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    parse();
}

std::optional<Message> FrameParser::next() {
    if (readyHead_ == ready_.size()) {
        ready_.clear();
        readyHead_ = 0;
        return std::nullopt;
    }
    return std::move(ready_[readyHead_++]);
}

void FrameParser::dropPartial() {
    // What waits may be a damaged header whose LEN swallowed complete messages
    // behind it: give up one byte at a time and keep whatever still parses.
    skippingLine_ = false;
    while (!buffer_.empty()) {
        ++stats_.garbageBytes;
        buffer_.erase(buffer_.begin());
        parse();
    }
}

bool FrameParser::hasPartial() const {
    return !buffer_.empty() || skippingLine_;
}

void FrameParser::parse() {
    std::size_t pos = 0; // first unconsumed byte
    const auto& b = buffer_;
    auto dropGarbage = [&](std::size_t n) {
        stats_.garbageBytes += n;
        pos += n;
    };

    while (pos < b.size()) {
        if (skippingLine_) {
            // The rest of an over-long line, up to and with its LF. A byte no
            // line holds ends it too: it may start a frame.
            if (printable(b[pos]) || b[pos] == '\r') {
                dropGarbage(1);
                continue;
            }
            skippingLine_ = false;
            if (b[pos] == '\n') {
                dropGarbage(1);
                continue;
            }
        }
        const std::size_t avail = b.size() - pos;
        if (b[pos] == kStart0) {
            if (avail < 2)
                break;
            if (b[pos + 1] != kStart1) {
                dropGarbage(1);
                continue;
            }
            if (avail < 4)
                break;
            const std::size_t len = b[pos + 2] | (static_cast<std::size_t>(b[pos + 3]) << 8);
            if (len > kMaxPayload) {
                ++stats_.lengthErrors;
                dropGarbage(1);
                continue;
            }
            const std::size_t total = kHeaderSize + len + kCrcSize;
            if (avail < total)
                break;
            const auto body = std::span(b).subspan(pos + 2, 4 + len);
            const std::uint16_t sent = static_cast<std::uint16_t>(
                b[pos + kHeaderSize + len] | (b[pos + kHeaderSize + len + 1] << 8));
            if (crc16(body) != sent) {
                ++stats_.crcErrors;
                // Only the first byte is given up: a good frame may start inside.
                dropGarbage(1);
                continue;
            }
            Frame f;
            f.seq = b[pos + 4];
            f.cmd = b[pos + 5];
            f.payload.assign(b.begin() + static_cast<std::ptrdiff_t>(pos + kHeaderSize),
                             b.begin() + static_cast<std::ptrdiff_t>(pos + kHeaderSize + len));
            ready_.emplace_back(std::move(f));
            ++stats_.frames;
            pos += total;
            continue;
        }

        if (!printable(b[pos]) && b[pos] != '\r' && b[pos] != '\n') {
            dropGarbage(1);
            continue;
        }

        std::size_t j = pos;
        while (j < b.size() && printable(b[j]))
            ++j;
        if (j - pos > kMaxLine) {
            dropGarbage(j - pos);
            skippingLine_ = true;
            continue;
        }
        if (j == b.size())
            break;           // the line goes on in the next bytes
        std::size_t end = j; // one past the line's text
        if (b[j] == '\r') {
            if (j + 1 == b.size())
                break;
            if (b[j + 1] != '\n') {
                dropGarbage(j + 1 - pos);
                continue;
            }
            ++j;
        }
        if (b[j] != '\n') {
            dropGarbage(j - pos); // printable run cut off by a binary byte
            continue;
        }
        if (end > pos) {
            ready_.emplace_back(
                TextLine{std::string(reinterpret_cast<const char*>(b.data() + pos), end - pos)});
            ++stats_.lines;
        }
        pos = j + 1;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
}

} // namespace wire
