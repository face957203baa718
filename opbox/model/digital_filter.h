// The box's digital filter and its stability detector, both fed one AD sample
// per conversion.
#pragma once

#include <cstddef>
#include <deque>

namespace opbox {

// Moving average over the last `length` samples. A stronger wind level asks
// for a longer window: steadier readings, slower to settle.
class MovingAverage {
public:
    explicit MovingAverage(std::size_t length) : length_(length) {}

    // Fills the window with one value, as after a restart.
    void prime(double value);
    double push(double sample);
    void setLength(std::size_t length);
    double value() const {
        return window_.empty() ? 0.0 : sum_ / static_cast<double>(window_.size());
    }
    std::size_t length() const { return length_; }

private:
    std::size_t length_;
    std::deque<double> window_;
    double sum_ = 0;
};

// Stable when the last `count` filtered values all lie within a band of
// `tolerance` counts (max - min).
class StabilityDetector {
public:
    explicit StabilityDetector(std::size_t count) : count_(count) {}

    void prime(double value);
    void push(double filtered);
    bool stable(double tolerance) const;

private:
    std::size_t count_;
    std::deque<double> window_;
};

} // namespace opbox
