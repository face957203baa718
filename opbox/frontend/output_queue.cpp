/*
 * Holds the box's outgoing bytes until the line could have sent them. push() queues chunks with a
 * release time, and ready() offers the front chunk only once frontDoneUs() says its last byte has
 * left. consume() fixes the timetable in lineFreeUs_ the first time the transport takes bytes of a
 * chunk. admit() is the caller's check that a message fits before it is pushed.
 */
#include "opbox/frontend/output_queue.h"

#include <algorithm>
#include <cmath>

namespace opbox {

void OutputQueue::setBaud(int baud) {
    // A negative baud is taken as 0, meaning no pacing.
    baud_ = std::max(0, baud);
    byteUs_ = baud_ > 0 ? 10e6 / baud_ : 0.0;
}

bool OutputQueue::admit(std::size_t n) {
    if (n <= room())
        return true;
    // A refused message is counted whole, bytes and all, and nothing of it is queued.
    ++droppedMessages_;
    droppedBytes_ += n;
    return false;
}

void OutputQueue::push(std::vector<std::uint8_t> bytes, std::int64_t releaseUs) {
    if (bytes.empty())
        return;
    pending_ += bytes.size();
    chunks_.push_back({std::move(bytes), releaseUs});
}

double OutputQueue::frontDoneUs() const {
    const Chunk& c = chunks_.front();
    // For example, with the line free at 0, a release at 1000 and 10 bytes at 115200 baud, the
    // chunk is done at about 1868 us.
    const double start = std::max(lineFreeUs_, static_cast<double>(c.releaseUs));
    return start + byteUs_ * static_cast<double>(c.bytes.size());
}

std::span<const std::uint8_t> OutputQueue::ready(std::int64_t nowUs) const {
    if (chunks_.empty())
        return {};
    const auto& c = chunks_.front();
    // A chunk the transport took in part has left the line already.
    if (c.sent == 0 && frontDoneUs() > static_cast<double>(nowUs))
        return {};
    return std::span(c.bytes).subspan(c.sent);
}

void OutputQueue::consume(std::size_t n) {
    if (chunks_.empty() || n == 0)
        return;
    auto& c = chunks_.front();
    // The finish time is recorded before any bytes are marked sent, since frontDoneUs() only holds
    // while the chunk is untouched; the next chunk then starts from there.
    if (c.sent == 0)
        lineFreeUs_ = frontDoneUs();
    // A count beyond what is left of the chunk is cut to the rest, so a consume never reaches into
    // the next chunk.
    n = std::min(n, c.bytes.size() - c.sent);
    c.sent += n;
    pending_ -= n;
    if (c.sent == c.bytes.size())
        chunks_.pop_front();
}

std::optional<std::int64_t> OutputQueue::nextReadyUs(std::int64_t nowUs) const {
    if (chunks_.empty())
        return std::nullopt;
    if (chunks_.front().sent > 0)
        return nowUs;
    // Rounded up so that a wake at this time finds ready() non-empty, and never earlier than now.
    return std::max(nowUs, static_cast<std::int64_t>(std::ceil(frontDoneUs())));
}

void OutputQueue::clear() {
    chunks_.clear();
    pending_ = 0;
}

} // namespace opbox
