/*
 * Implements the sample filter and stability test with bounded deques. MovingAverage keeps a
 * running sum and drops the oldest sample once the window exceeds its length. StabilityDetector
 * keeps the last count filtered values and reports stable when their spread fits the tolerance.
 */
#include "opbox/model/digital_filter.h"

#include <algorithm>

namespace opbox {

void MovingAverage::prime(double value) {
    window_.assign(length_, value);
    sum_ = value * static_cast<double>(length_);
}

double MovingAverage::push(double sample) {
    if (window_.empty()) {
        // The first sample fills the whole window, so the average starts at that value instead of
        // ramping up from a short window.
        prime(sample);
        return sample;
    }
    window_.push_back(sample);
    sum_ += sample;
    while (window_.size() > length_) {
        sum_ -= window_.front();
        window_.pop_front();
    }
    return value();
}

void MovingAverage::setLength(std::size_t length) {
    const double v = window_.empty() ? 0.0 : value();
    const bool primed = !window_.empty();
    // The length is at least 1, and a primed filter is refilled with its current average. For
    // example, [1,2,3,6] at length 4 (average 3) becomes [3,3] at length 2.
    length_ = std::max<std::size_t>(1, length);
    if (primed)
        prime(v);
}

void StabilityDetector::prime(double value) {
    window_.assign(count_, value);
}

void StabilityDetector::push(double filtered) {
    window_.push_back(filtered);
    while (window_.size() > count_)
        window_.pop_front();
}

bool StabilityDetector::stable(double tolerance) const {
    // Until count values have been seen the reading is never stable; prime() fills the window at
    // once.
    if (window_.size() < count_)
        return false;
    const auto [lo, hi] = std::minmax_element(window_.begin(), window_.end());
    return *hi - *lo <= tolerance;
}

} // namespace opbox
