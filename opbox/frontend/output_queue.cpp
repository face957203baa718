#include "opbox/frontend/output_queue.h"

#include <algorithm>
#include <cmath>

namespace opbox {

namespace {

// Bytes may be handed to the transport this far ahead of the line, so that a
// paced line costs one write per couple of milliseconds, not one per byte.
constexpr double kBurstUs = 2000;

} // namespace

void OutputQueue::setBaud(int baud) {
    baud_ = std::max(0, baud);
    byteUs_ = baud_ > 0 ? 10e6 / baud_ : 0.0;
}

bool OutputQueue::admit(std::size_t n) {
    if (n <= room())
        return true;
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

std::size_t OutputQueue::allowance(std::int64_t nowUs) const {
    if (baud_ == 0)
        return SIZE_MAX;
    const double now = static_cast<double>(nowUs);
    const double window = now + kBurstUs - std::max(lineFreeUs_, now);
    if (window < byteUs_)
        return 0;
    return static_cast<std::size_t>(window / byteUs_);
}

std::span<const std::uint8_t> OutputQueue::ready(std::int64_t nowUs) const {
    if (chunks_.empty() || chunks_.front().releaseUs > nowUs)
        return {};
    const auto& c = chunks_.front();
    const std::size_t n = std::min(c.bytes.size() - c.sent, allowance(nowUs));
    return std::span(c.bytes).subspan(c.sent, n);
}

void OutputQueue::consume(std::size_t n, std::int64_t nowUs) {
    if (chunks_.empty() || n == 0)
        return;
    auto& c = chunks_.front();
    n = std::min(n, c.bytes.size() - c.sent);
    c.sent += n;
    pending_ -= n;
    if (baud_ > 0)
        lineFreeUs_ = std::max(lineFreeUs_, static_cast<double>(nowUs)) + byteUs_ * double(n);
    if (c.sent == c.bytes.size())
        chunks_.pop_front();
}

std::optional<std::int64_t> OutputQueue::nextReadyUs(std::int64_t nowUs) const {
    if (chunks_.empty())
        return std::nullopt;
    std::int64_t at = std::max(nowUs, chunks_.front().releaseUs);
    if (baud_ > 0) {
        const double lineAt = lineFreeUs_ + byteUs_ - kBurstUs;
        at = std::max(at, static_cast<std::int64_t>(std::ceil(lineAt)));
    }
    return at;
}

void OutputQueue::clear() {
    chunks_.clear();
    pending_ = 0;
}

} // namespace opbox
