/*
 * Keeps samples in a fixed vector used as a ring: oldest_ is the slot of sample 0 and size_ the
 * count, so sample i sits at (oldest_ + i) modulo capacity.
 */
#include "weighing/WeightHistory.h"

#include <algorithm>

namespace kq3 {

WeightHistory::WeightHistory(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void WeightHistory::push(TrendSample sample) {
    if (size_ > 0)
        sample.seconds = std::max(sample.seconds, newest().seconds);
    if (size_ < ring_.size()) {
        ring_[(oldest_ + size_) % ring_.size()] = sample;
        ++size_;
    } else {
        // Full ring: the new sample overwrites the oldest slot and oldest_ moves on; with capacity
        // 3 and oldest_ 2 it wraps to 0.
        ring_[oldest_] = sample;
        oldest_ = (oldest_ + 1) % ring_.size();
    }
}

void WeightHistory::clear() {
    oldest_ = 0;
    size_ = 0;
}

const TrendSample& WeightHistory::operator[](std::size_t index) const {
    return ring_[(oldest_ + index) % ring_.size()];
}

std::size_t WeightHistory::firstAtOrAfter(double seconds) const {
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if ((*this)[middle].seconds < seconds)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace kq3
